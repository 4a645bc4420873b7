/*
 * Keeps the chosen language in step between its own member, the application-wide current language
 * and the preference store. Construction and setLocale both pass the code through normalize, so an
 * unknown or empty one, such as "EN", turns into the fallback before it is used.
 */
#include "core/l10n/LocaleNotifier.h"

#include "core/l10n/AppLocalizations.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QFuture>

LocaleNotifier::LocaleNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_locale(normalize(store.getString(storageKey).value_or(QString())))
{
    AppLocalizations::setCurrentLocale(m_locale);
}

void LocaleNotifier::setLocale(const QString &code)
{
    const QString next = normalize(code);
    // Comes before the signal, so a slot that looks its texts up again already reads the new
    // language.
    AppLocalizations::setCurrentLocale(next);
    const bool changed = next != m_locale;
    m_locale = next;
    // Setting the same code again emits nothing, yet it is still written to the store.
    if (changed)
        Q_EMIT localeChanged(m_locale);
    // The store itself warns once about a disk that refuses writes.
    m_store.setString(storageKey, next).onFailed(this, [next](const QException &error) {
        qCDebug(lcStorage).noquote() << "could not store the language" << next << ":" << error.what();
    });
}

QString LocaleNotifier::normalize(const QString &code)
{
    return AppLocalizations::supportedLocales().contains(code) ? code : fallback();
}

QString LocaleNotifier::fallback()
{
    return AppLocalizations::supportedLocales().constFirst();
}

const Provider<LocaleNotifier> localeProvider("localeProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The store must outlive the holder that writes to it.
    return laterDeletedHolder(new LocaleNotifier(*store), {store});
});
