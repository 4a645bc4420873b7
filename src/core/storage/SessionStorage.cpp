/*
 * Stores the sign-in as a group of preference entries that are written together and removed
 * together, each time ending in a flush whose future goes to the caller.
 */
#include "core/storage/SessionStorage.h"

#include "core/storage/PreferenceStore.h"

bool SessionStorage::isLoggedIn() const
{
    // No stored value counts as signed out.
    return m_store.getBool(kLoggedIn).value_or(false);
}

std::optional<QString> SessionStorage::userId() const
{
    return m_store.getString(kUserId);
}

std::optional<QString> SessionStorage::userName() const
{
    return m_store.getString(kUserName);
}

QFuture<void> SessionStorage::markLoggedIn(const QString &userId, const QString &userName, const QString &role)
{
    (void)m_store.setBool(kLoggedIn, true);
    (void)m_store.setString(kUserId, userId);
    (void)m_store.setString(kUserName, userName);
    (void)m_store.setString(kUserRole, role);
    // The setters' own results are dropped; this future is what the caller can wait on.
    return m_store.flush();
}

QFuture<void> SessionStorage::clear()
{
    (void)m_store.remove(kLoggedIn);
    (void)m_store.remove(kUserId);
    (void)m_store.remove(kUserName);
    (void)m_store.remove(kUserRole);
    return m_store.flush();
}
