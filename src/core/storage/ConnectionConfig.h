#pragma once

#include <QFuture>
#include <QStringList>

#include <optional>

class PreferenceStore;

// Which server, which branch, which device this is, which stations it shows.
// A thin view over the preference store; it caches nothing.
class ConnectionConfig {
public:
    static inline const QString kBaseUrl = QStringLiteral("tarlon_kds.base_url");
    static inline const QString kBranchId = QStringLiteral("tarlon_kds.branch_id");
    static inline const QString kDeviceId = QStringLiteral("tarlon_kds.device_id");
    static inline const QString kGroupIds = QStringLiteral("tarlon_kds.group_ids");

    explicit ConnectionConfig(PreferenceStore &store) : m_store(store) {}

    std::optional<QString> baseUrl() const;
    std::optional<QString> branchId() const;
    // Created and stored on first read when none is stored yet.
    QString kdsDeviceId() const;
    QStringList selectedKdsGroupIds() const;
    bool hasSelectedGroups() const { return !selectedKdsGroupIds().isEmpty(); }
    bool isSetupComplete() const { return baseUrl().has_value(); }

    QFuture<void> save(const QString &baseUrl, const std::optional<QString> &branchId);
    QFuture<void> saveGroups(const QStringList &ids);
    QFuture<void> reset();

private:
    PreferenceStore &m_store;
};
