/*
 * Keeps two display flags in memory, read from the preference store when the notifier is built. An
 * update that changes nothing stops early; otherwise it replaces the copy, signals, and then
 * starts a write for each flag that differs. Nobody waits for those writes, so a failure reaches
 * the log and not the caller.
 */
#include "features/preferences/KdsAppearanceSettings.h"

#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

namespace {

bool readFlag(const PreferenceStore &store, const QString &key, bool fallback)
{
    const std::optional<bool> value = store.getBool(key);
    // An empty result alone could mean an absent key, which is normal and stays quiet. Only a key
    // that is present yet gives no boolean earns the warning.
    if (!value && store.containsKey(key))
        qCWarning(lcStorage).noquote() << key << "is not true or false; it stays" << (fallback ? "on" : "off");
    return value.value_or(fallback);
}

} // namespace

KdsAppearanceSettings KdsAppearanceSettings::read(const PreferenceStore &store)
{
    const KdsAppearanceSettings defaults;
    return KdsAppearanceSettings{
        .statusMarks = readFlag(store, statusMarksKey, defaults.statusMarks),
        .colorBlindSafe = readFlag(store, colorBlindSafeKey, defaults.colorBlindSafe),
    };
}

KdsAppearanceSettingsNotifier::KdsAppearanceSettingsNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_settings(KdsAppearanceSettings::read(store))
{
}

void KdsAppearanceSettingsNotifier::update(const KdsAppearanceSettings &settings)
{
    if (settings == m_settings)
        return;
    // Taken before the overwrite, because the comparisons below need the old values to decide
    // which keys to write.
    const KdsAppearanceSettings before = m_settings;
    m_settings = settings;
    Q_EMIT settingsChanged();
    const auto logFailure = [](const QException &error) {
        qCDebug(lcStorage).noquote() << "could not store the appearance settings:" << error.what();
    };
    // Only what changed, so an untouched key stays absent from the file.
    if (settings.statusMarks != before.statusMarks)
        m_store.setBool(KdsAppearanceSettings::statusMarksKey, settings.statusMarks).onFailed(this, logFailure);
    // Going from both off to colorBlindSafe on skips the write above and makes only this one.
    if (settings.colorBlindSafe != before.colorBlindSafe)
        m_store.setBool(KdsAppearanceSettings::colorBlindSafeKey, settings.colorBlindSafe).onFailed(this, logFailure);
}

const Provider<KdsAppearanceSettingsNotifier> kdsAppearanceSettingsProvider(
    "kdsAppearanceSettingsProvider", [](ProviderRef &ref) {
        auto store = ref.watch(preferenceStoreProvider);
        // The store must outlive the holder that writes to it.
        return laterDeletedHolder(new KdsAppearanceSettingsNotifier(*store), {store});
    });
