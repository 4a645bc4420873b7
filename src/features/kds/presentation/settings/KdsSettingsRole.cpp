// The settings dialog's screen role and role chimes: edited on copies like
// the rest, stored by Apply.
#include "KdsSettingsController.h"

#include "core/providers/ReadIfAvailable.h"
#include "core/sound/SoundPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// Every sound other than pickupReady gets the expo label, so a further chime needs its own case
// here.
QString chimeLabelKey(ChimeSound sound)
{
    return sound == ChimeSound::pickupReady ? QStringLiteral("set_chime_pickup") : QStringLiteral("set_chime_expo");
}

} // namespace

// Without a provider the role falls back to kitchen and the chimes to default settings.
// m_entryChimes and m_chimes start equal, and the edits below touch only m_chimes. The signal
// comes last, when role and chimes are both loaded.
void KdsSettingsController::openRole()
{
    const auto role = readIfAvailable(container(), kdsScreenRoleProvider);
    m_role = role ? role->role() : KdsScreenRole::kitchen;
    const auto chimes = readIfAvailable(container(), kdsChimeSettingsProvider);
    m_entryChimes = chimes ? chimes->settings() : KdsChimeSettings{};
    m_chimes = m_entryChimes;
    Q_EMIT screenRoleChanged();
}

// Each row's value is the keyOf() text, the form toggleChime(), setChimeVolume() and playChime()
// turn back into a sound with soundOf().
void KdsSettingsController::refreshChimeRows()
{
    QList<KdsSoundRow> rows;
    for (ChimeSound sound : kAllChimeSounds) {
        const KdsSoundChannel &channel = m_chimes.channel(sound);
        rows.append({.key = QStringLiteral("kds-settings-chime-") + KdsChimeSettings::keyOf(sound),
                     .value = KdsChimeSettings::keyOf(sound),
                     .labelKey = chimeLabelKey(sound),
                     .enabled = channel.enabled,
                     .volume = channel.volume});
    }
    m_chimeRows->set(rows);
}

void KdsSettingsController::setScreenRole(const QString &name)
{
    const std::optional<KdsScreenRole> role = kdsScreenRoleFromName(name);
    // A closed or busy dialog, an unknown name and the role already chosen all leave without a
    // signal. The null test must stay ahead of the dereference.
    if (!m_open || m_busy || !role || *role == m_role)
        return;
    m_role = *role;
    Q_EMIT screenRoleChanged();
}

void KdsSettingsController::toggleChime(const QString &value)
{
    const std::optional<ChimeSound> sound = KdsChimeSettings::soundOf(value);
    if (!m_open || !sound)
        return;
    KdsSoundChannel channel = m_chimes.channel(*sound);
    channel.enabled = !channel.enabled;
    m_chimes = m_chimes.with(*sound, channel);
    Q_EMIT screenRoleChanged();
}

void KdsSettingsController::setChimeVolume(const QString &value, double volume)
{
    const std::optional<ChimeSound> sound = KdsChimeSettings::soundOf(value);
    // NaN has to be stopped here, because std::clamp would let it through.
    if (!m_open || !sound || !std::isfinite(volume))
        return;
    KdsSoundChannel channel = m_chimes.channel(*sound);
    // Rounds to whole percents before clamping: 0.537 becomes 53.7, then 54, then 0.54, while 1.2
    // ends as 1.0.
    channel.volume = std::clamp(std::round(volume * 100.0) / 100.0, 0.0, 1.0);
    m_chimes = m_chimes.with(*sound, channel);
    Q_EMIT screenRoleChanged();
}

// Plays at the edited volume, not the stored one, and also for a chime that is switched off.
void KdsSettingsController::playChime(const QString &value)
{
    const std::optional<ChimeSound> sound = KdsChimeSettings::soundOf(value);
    if (!sound)
        return;
    if (const auto player = readIfAvailable(container(), soundPlayerProvider))
        player->playChime(*sound, m_chimes.channel(*sound).volume);
}
