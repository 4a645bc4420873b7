/*
 * Holds the screen role and the chime settings, each read from the store when its notifier is
 * built. The two update in opposite order: a role is written first and published only after
 * success, while chime settings are published first and the write's future goes to the caller.
 * Both answer with a finished future when the value equals the current one.
 */
#include "features/preferences/KdsScreenRole.h"

#include "core/async/Futures.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/SoundChannels.h"

#include <QJsonDocument>
#include <QJsonObject>

QString kdsScreenRoleName(KdsScreenRole role)
{
    switch (role) {
    case KdsScreenRole::kitchen: return QStringLiteral("kitchen");
    case KdsScreenRole::expo: return QStringLiteral("expo");
    case KdsScreenRole::customer: return QStringLiteral("customer");
    }
    return QStringLiteral("kitchen");
}

// The match is exact, so a stored "Expo" is not known. A new role has to be added to this list
// too, or its saved name would be refused at the next start.
std::optional<KdsScreenRole> kdsScreenRoleFromName(const QString &name)
{
    for (KdsScreenRole role : {KdsScreenRole::kitchen, KdsScreenRole::expo, KdsScreenRole::customer})
        if (kdsScreenRoleName(role) == name)
            return role;
    return std::nullopt;
}

KdsScreenRoleNotifier::KdsScreenRoleNotifier(PreferenceStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    const std::optional<QString> stored = store.getString(storageKey);
    // Nothing stored is the normal first start: m_role keeps its initial kitchen and no warning is
    // logged.
    if (!stored)
        return;
    if (const std::optional<KdsScreenRole> role = kdsScreenRoleFromName(*stored)) {
        m_role = *role;
        return;
    }
    qCWarning(lcStorage).noquote() << storageKey << "holds" << *stored
                                   << "which is no screen role (kitchen, expo, customer): showing the kitchen";
}

QFuture<void> KdsScreenRoleNotifier::update(KdsScreenRole role)
{
    if (role == m_role)
        return readyFuture();
    Completer<void> done;
    whenDone(m_store.setString(storageKey, kdsScreenRoleName(role)), this, [this, role, done](QFuture<void> write) mutable {
        try {
            // Waiting rethrows an exception held by the write. It is passed on to the returned
            // future, and the early return leaves m_role as it was.
            write.waitForFinished();
        } catch (...) {
            done.fail(std::current_exception());
            return;
        }
        // Compared again because another update may have finished during the write. If expo is
        // asked for twice while the kitchen shows, both calls write, but only the first to finish
        // signals.
        const bool moved = role != m_role;
        m_role = role;
        if (moved) {
            qCInfo(lcApp).noquote() << "screen role" << kdsScreenRoleName(role);
            Q_EMIT roleChanged();
        }
        done.complete();
    });
    return done.future();
}

// Every sound other than pickupReady lands on orderReady, here and in with() and keyOf(), so a
// further ChimeSound would share that channel until all three are extended.
const KdsSoundChannel &KdsChimeSettings::channel(ChimeSound sound) const
{
    return sound == ChimeSound::pickupReady ? pickupReady : orderReady;
}

KdsChimeSettings KdsChimeSettings::with(ChimeSound sound, const KdsSoundChannel &next) const
{
    // The change goes into a copy, so the notifier can still compare the result with its current
    // settings.
    KdsChimeSettings out = *this;
    (sound == ChimeSound::pickupReady ? out.pickupReady : out.orderReady) = next;
    return out;
}

QString KdsChimeSettings::keyOf(ChimeSound sound)
{
    return sound == ChimeSound::pickupReady ? QStringLiteral("pickupReady") : QStringLiteral("orderReady");
}

std::optional<ChimeSound> KdsChimeSettings::soundOf(const QString &key)
{
    for (ChimeSound sound : kAllChimeSounds)
        if (keyOf(sound) == key)
            return sound;
    return std::nullopt;
}

KdsChimeSettings KdsChimeSettings::fromStoredText(const std::optional<QString> &text)
{
    return readSoundChannels<KdsChimeSettings>(text, kAllChimeSounds);
}

QString KdsChimeSettings::toJson() const
{
    return soundChannelsJson(*this, kAllChimeSounds);
}

KdsChimeSettingsNotifier::KdsChimeSettingsNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store),
      m_settings(KdsChimeSettings::fromStoredText(store.getString(KdsChimeSettings::storageKey)))
{
}

QFuture<void> KdsChimeSettingsNotifier::update(const KdsChimeSettings &settings)
{
    if (settings == m_settings)
        return readyFuture();
    m_settings = settings;
    Q_EMIT settingsChanged();
    // Serialises m_settings, not the argument: if a slot calls update() again during the signal,
    // this later write stores the newer record too.
    return m_store.setString(KdsChimeSettings::storageKey, m_settings.toJson());
}

const Provider<KdsScreenRoleNotifier> kdsScreenRoleProvider("kdsScreenRoleProvider", [](ProviderRef &ref) {
    // The notifier keeps a plain reference to the store, so the store is handed over with it to
    // stay alive as long.
    auto store = ref.watch(preferenceStoreProvider);
    return laterDeletedHolder(new KdsScreenRoleNotifier(*store), {store});
});

const Provider<KdsChimeSettingsNotifier> kdsChimeSettingsProvider("kdsChimeSettingsProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    return laterDeletedHolder(new KdsChimeSettingsNotifier(*store), {store});
});
