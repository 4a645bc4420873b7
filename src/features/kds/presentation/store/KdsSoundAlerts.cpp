/*
 * Turns each feed the board store announces into at most one sound. The loaded orders go through
 * the detector, which names the sounds due; choose then picks one of them by rank and settings,
 * and the player gets it with that sound's own volume.
 */
#include "features/kds/presentation/store/KdsSoundAlerts.h"

#include "core/providers/CoreProviders.h"
#include "core/sound/SoundPlayer.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/KdsSoundSettings.h"

KdsSoundAlerts::KdsSoundAlerts(KdsNotifier &board, std::shared_ptr<KdsSoundSettingsNotifier> settings,
                               std::shared_ptr<SoundPlayer> player, QObject *parent)
    : QObject(parent), m_board(&board), m_settings(std::move(settings)), m_player(std::move(player))
{
    connect(&board, &KdsNotifier::feedLoaded, this, &KdsSoundAlerts::onFeedLoaded);
}

std::optional<AlertSound> KdsSoundAlerts::choose(const KdsAlertSet &due) const
{
    const KdsSoundSettings settings = m_settings ? m_settings->settings() : KdsSoundSettings{};
    // Walked from the back, so the later entry of kAllAlertSounds wins; a due sound that is off
    // gives way to the next one before it.
    for (auto it = kAllAlertSounds.rbegin(); it != kAllAlertSounds.rend(); ++it)
        if (due.test(size_t(*it)) && settings.channel(*it).enabled)
            return *it;
    return std::nullopt;
}

void KdsSoundAlerts::preview(AlertSound sound, double volume)
{
    if (m_player)
        m_player->play(sound, volume);
}

void KdsSoundAlerts::onFeedLoaded()
{
    if (!m_board)
        return;
    // Only a board fresh from the server is news; the cooks' own actions are not.
    const KdsState &state = m_board->state();
    const QDateTime now = state.lastSuccessAt.value_or(QDateTime::currentDateTime());
    // The detector takes in every load before the settings are asked, so it keeps following the
    // board even while all sounds are off.
    const KdsAlertSet due = m_detector.feed(state.orders, now, state.clockSkew, state.targets);
    const std::optional<AlertSound> sound = choose(due);
    if (sound && m_player && m_settings)
        m_player->play(*sound, m_settings->settings().channel(*sound).volume);
}

const Provider<KdsSoundAlerts> kdsSoundAlertsProvider("kdsSoundAlertsProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    auto settings = ref.read(kdsSoundSettingsProvider);
    auto player = ref.read(soundPlayerProvider);
    return laterDeletedHolder(new KdsSoundAlerts(*board, settings, player), {board});
});
