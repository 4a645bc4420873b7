/*
 * Declares the sign-in record held in a preference store, read entry by entry but written and
 * erased as a whole.
 */
#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class PreferenceStore;

// Which cook is signed in. A thin view over the preference store.
class SessionStorage {
public:
    // Stored entries are found again by these exact strings, so changing one orphans what was
    // saved under it.
    static inline const QString kLoggedIn = QStringLiteral("tarlon_kds.logged_in");
    static inline const QString kUserId = QStringLiteral("tarlon_kds.user_id");
    static inline const QString kUserName = QStringLiteral("tarlon_kds.user_name");
    static inline const QString kUserRole = QStringLiteral("tarlon_kds.user_role");

    explicit SessionStorage(PreferenceStore &store) : m_store(store) {}

    bool isLoggedIn() const;
    std::optional<QString> userId() const;
    std::optional<QString> userName() const;

    QFuture<void> markLoggedIn(const QString &userId, const QString &userName, const QString &role);
    QFuture<void> clear();

private:
    // Held by reference: the store must outlive this object.
    PreferenceStore &m_store;
};
