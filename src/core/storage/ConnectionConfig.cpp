#include "core/storage/ConnectionConfig.h"

#include "core/storage/PreferenceStore.h"

#include <QUuid>

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

QString newDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<QString> ConnectionConfig::baseUrl() const
{
    return nonEmpty(m_store.getString(kBaseUrl));
}

std::optional<QString> ConnectionConfig::branchId() const
{
    return nonEmpty(m_store.getString(kBranchId));
}

QString ConnectionConfig::kdsDeviceId() const
{
    if (const auto stored = nonEmpty(m_store.getString(kDeviceId)))
        return *stored;
    const QString id = newDeviceId();
    // Memory changes at once, so the next read sees this id; the disk follows.
    (void)m_store.setString(kDeviceId, id);
    return id;
}

QStringList ConnectionConfig::selectedKdsGroupIds() const
{
    return m_store.getStringList(kGroupIds).value_or(QStringList{});
}

QFuture<void> ConnectionConfig::save(const QString &baseUrl, const std::optional<QString> &branchId)
{
    // Each step writes memory at once; the returned future waits for the last
    // write, which the store completes only after every earlier one.
    (void)m_store.setString(kBaseUrl, baseUrl);
    if (nonEmpty(branchId))
        (void)m_store.setString(kBranchId, *branchId);
    else
        (void)m_store.remove(kBranchId);
    if (!nonEmpty(m_store.getString(kDeviceId)))
        (void)m_store.setString(kDeviceId, newDeviceId());
    return m_store.flush();
}

QFuture<void> ConnectionConfig::saveGroups(const QStringList &ids)
{
    return m_store.setStringList(kGroupIds, ids);
}

QFuture<void> ConnectionConfig::reset()
{
    (void)m_store.remove(kBaseUrl);
    (void)m_store.remove(kBranchId);
    (void)m_store.remove(kGroupIds);
    return m_store.flush();
}
