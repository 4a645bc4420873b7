/*
 * Plays the packaged alert sounds and chimes through one preloaded QSoundEffect per sound, indexed
 * by enum value. The constructor probes for an audio output before it loads the effects; play()
 * and playChime() then only look one up, set its volume and start it. All of them share m_audible:
 * a missing device or one failed load clears it, and both kinds of sound stay off from then on.
 */
#include "core/sound/QtSoundPlayer.h"

#include "core/logging/Log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cstdio>

Q_LOGGING_CATEGORY(lcSound, "kds.sound", QtInfoMsg)

namespace {

QtMessageHandler g_nextHandler = nullptr;

// Qt's PulseAudio backend says it found no sound server in a line of its
// own; our warning says the same once, in the log's format.
void withoutPulseNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    // Still null if another thread logs before qInstallMessageHandler() has returned the previous
    // handler; such a message goes to stderr.
    if (g_nextHandler)
        g_nextHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool hasAudioOutput()
{
    // The handler is process-wide, so the filter stays in place only while the devices are listed.
    g_nextHandler = qInstallMessageHandler(withoutPulseNoise);
    const bool any = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(g_nextHandler);
    g_nextHandler = nullptr;
    return any;
}

} // namespace

QtSoundPlayer::QtSoundPlayer(QObject *parent) : QObject(parent)
{
    // Resources linked in from a static library are not registered by themselves; this must come
    // before the first qrc: path is loaded.
    Q_INIT_RESOURCE(sounds);
    // Qt would warn once per sound about the missing device: say it once, and
    // load nothing that could never be heard.
    if (!hasAudioOutput()) {
        goSilent(QStringLiteral("no audio output device"));
        return;
    }
    // The enum value is the index, so a fourth AlertSound also needs the literal size 3 of
    // m_effects raised; m_chimes follows its list.
    for (AlertSound sound : kAllAlertSounds)
        m_effects[size_t(sound)] = load(resourceOf(sound));
    for (ChimeSound sound : kAllChimeSounds)
        m_chimes[size_t(sound)] = load(resourceOf(sound));
}

QSoundEffect *QtSoundPlayer::load(const QString &resource)
{
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl(resource));
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
        if (effect->status() == QSoundEffect::Error)
            goSilent(QStringLiteral("could not load %1").arg(effect->source().toString()));
    });
    return effect;
}

QtSoundPlayer::~QtSoundPlayer() = default;

QString QtSoundPlayer::resourceOf(AlertSound sound)
{
    switch (sound) {
    case AlertSound::overdue: return QStringLiteral("qrc:/kds/sounds/overdue.wav");
    case AlertSound::newTicket: return QStringLiteral("qrc:/kds/sounds/new_ticket.wav");
    case AlertSound::urgent: return QStringLiteral("qrc:/kds/sounds/urgent.wav");
    }
    return {};
}

QString QtSoundPlayer::resourceOf(ChimeSound sound)
{
    switch (sound) {
    case ChimeSound::orderReady: return QStringLiteral("qrc:/kds/sounds/order_ready.wav");
    case ChimeSound::pickupReady: return QStringLiteral("qrc:/kds/sounds/pickup_ready.wav");
    }
    return {};
}

bool QtSoundPlayer::isLoaded() const
{
    // On a machine without an output the pointers stay null, which counts as not loaded.
    const auto loaded = [](const QSoundEffect *e) { return e && e->isLoaded(); };
    return std::all_of(m_effects.cbegin(), m_effects.cend(), loaded)
           && std::all_of(m_chimes.cbegin(), m_chimes.cend(), loaded);
}

void QtSoundPlayer::goSilent(const QString &why)
{
    // Several effects may fail in turn; only the first gets past this and logs.
    if (!m_audible)
        return;
    m_audible = false;
    qCWarning(lcSound).noquote() << "alert sounds are off:" << why;
}

void QtSoundPlayer::play(AlertSound sound, double volume)
{
    QSoundEffect *effect = m_effects[size_t(sound)];
    if (!m_audible || !effect)
        return;
    // A volume of 1.4 plays as 1.0, and -0.2 as 0.0.
    effect->setVolume(float(std::clamp(volume, 0.0, 1.0)));
    effect->play();
}

void QtSoundPlayer::playChime(ChimeSound sound, double volume)
{
    QSoundEffect *effect = m_chimes[size_t(sound)];
    if (!m_audible || !effect)
        return;
    effect->setVolume(float(std::clamp(volume, 0.0, 1.0)));
    effect->play();
}

// deleteLater() leaves destruction to the event loop, so the last reference may be dropped while
// one of the player's own signals is being handled. The cast is needed because SoundPlayer is no
// QObject.
const Provider<SoundPlayer> soundPlayerProvider("soundPlayerProvider", [](ProviderRef &) {
    return std::shared_ptr<SoundPlayer>(new QtSoundPlayer(), [](SoundPlayer *p) {
        static_cast<QtSoundPlayer *>(p)->deleteLater();
    });
});
