/*
 * Holds the theme mode and keeps it in the preference store. The constructor reads the stored mode
 * or, while the migration flag is not set, takes light and writes both flag and mode. Both the
 * constructor and setMode pass the store's future to write, which logs a failure.
 */
#include "features/preferences/ThemeModeNotifier.h"

#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <algorithm>

ThemeModeNotifier::ThemeModeNotifier(PreferenceStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    if (m_store.getBool(migratedKey).value_or(false)) {
        const std::optional<int> stored = m_store.getInt(storageKey);
        // A stored 7 reads as dark and -1 as system.
        m_mode = stored ? fromValue(*stored) : ThemeMode::light;
        return;
    }
    m_mode = ThemeMode::light;
    write(migratedKey, m_store.setBool(migratedKey, true));
    write(storageKey, m_store.setInt(storageKey, static_cast<int>(ThemeMode::light)));
}

void ThemeModeNotifier::setMode(ThemeMode mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    if (changed)
        Q_EMIT modeChanged();
    // Written even when the mode is unchanged; only the signal depends on a change.
    write(storageKey, m_store.setInt(storageKey, static_cast<int>(mode)));
}

ThemeMode ThemeModeNotifier::fromValue(int value)
{
    return static_cast<ThemeMode>(std::clamp(value, 0, 2));
}

// onFailed needs a non-const future, hence the copy. The handler can run after this call has
// returned, so it captures key by value.
void ThemeModeNotifier::write(const QString &key, const QFuture<void> &future)
{
    // The store itself warns once about a disk that refuses writes.
    QFuture<void>(future).onFailed(this, [key](const QException &error) {
        qCDebug(lcStorage).noquote() << "could not store" << key << ":" << error.what();
    });
}

const Provider<ThemeModeNotifier> themeModeProvider("themeModeProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The store must outlive the holder that writes to it.
    return laterDeletedHolder(new ThemeModeNotifier(*store), {store});
});
