/*
 * Turns the alert sound settings into stored JSON text and back, and holds the current value while
 * the display runs. Reading goes through the shared template readSoundChannels, which calls keyOf,
 * channel and with once per sound and readSoundChannel for the member it finds; writing goes
 * through soundChannelsJson in a fixed order. KdsSoundSettings is a plain value that with copies,
 * while the notifier owns the live one, filled from the store at construction and replaced whole
 * by update.
 */
#include "features/preferences/KdsSoundSettings.h"

#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/SoundChannels.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>

KdsSoundChannel readSoundChannel(const QJsonValue &member, KdsSoundChannel fallback)
{
    if (!member.isObject())
        return fallback;
    const QJsonObject map = member.toObject();
    const QJsonValue enabled = map.value(QLatin1String("enabled"));
    const QJsonValue volume = map.value(QLatin1String("volume"));
    KdsSoundChannel out = fallback;
    // The two fields are checked separately: {"enabled": "yes", "volume": 0.3} keeps the
    // fallback's enabled and still takes 0.3.
    if (enabled.isBool())
        out.enabled = enabled.toBool();
    // NaN would pass through std::clamp, so values that are not finite are dropped first. A volume
    // of 1.7 becomes 1.0.
    if (volume.isDouble() && std::isfinite(volume.toDouble()))
        out.volume = std::clamp(volume.toDouble(), 0.0, 1.0);
    return out;
}

QJsonObject soundChannelJson(const KdsSoundChannel &channel)
{
    return QJsonObject{{QStringLiteral("enabled"), channel.enabled}, {QStringLiteral("volume"), channel.volume}};
}

const KdsSoundChannel &KdsSoundSettings::channel(AlertSound sound) const
{
    switch (sound) {
    case AlertSound::overdue: return overdue;
    case AlertSound::newTicket: return newTicket;
    case AlertSound::urgent: return urgent;
    }
    // Reached when sound matches no case; a reference must still be returned.
    return newTicket;
}

KdsSoundSettings KdsSoundSettings::with(AlertSound sound, const KdsSoundChannel &next) const
{
    KdsSoundSettings out = *this;
    switch (sound) {
    case AlertSound::overdue: out.overdue = next; break;
    case AlertSound::newTicket: out.newTicket = next; break;
    case AlertSound::urgent: out.urgent = next; break;
    }
    return out;
}

QString KdsSoundSettings::keyOf(AlertSound sound)
{
    switch (sound) {
    case AlertSound::overdue: return QStringLiteral("overdue");
    case AlertSound::newTicket: return QStringLiteral("newTicket");
    case AlertSound::urgent: return QStringLiteral("urgent");
    }
    return {};
}

std::optional<AlertSound> KdsSoundSettings::soundOf(const QString &key)
{
    // Searches through keyOf, so the names are spelled in one place and both directions agree.
    for (AlertSound sound : kAllAlertSounds)
        if (keyOf(sound) == key)
            return sound;
    return std::nullopt;
}

KdsSoundSettings KdsSoundSettings::fromStoredText(const std::optional<QString> &text)
{
    return readSoundChannels<KdsSoundSettings>(text, kAllAlertSounds);
}

namespace {
// The order the stored text has always had.
constexpr std::array kStoredOrder{AlertSound::newTicket, AlertSound::urgent, AlertSound::overdue};
} // namespace

QString KdsSoundSettings::toJson() const
{
    return soundChannelsJson(*this, kStoredOrder);
}

KdsSoundSettingsNotifier::KdsSoundSettingsNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store),
      m_settings(KdsSoundSettings::fromStoredText(store.getString(KdsSoundSettings::storageKey)))
{
}

void KdsSoundSettingsNotifier::update(const KdsSoundSettings &settings)
{
    // Assigned before the signal, so a slot that calls settings() sees the new value. Nothing is
    // compared, so equal settings also notify and write.
    m_settings = settings;
    Q_EMIT settingsChanged();
    // The store itself warns once about a disk that refuses writes.
    m_store.setString(KdsSoundSettings::storageKey, m_settings.toJson()).onFailed(this, [](const QException &error) {
        qCDebug(lcStorage).noquote() << "could not store the sound settings:" << error.what();
    });
}

const Provider<KdsSoundSettingsNotifier> kdsSoundSettingsProvider("kdsSoundSettingsProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The store must outlive the holder that writes to it.
    return laterDeletedHolder(new KdsSoundSettingsNotifier(*store), {store});
});
