#pragma once

#include "core/sound/SoundPlayer.h"

#include <QObject>

#include <array>

class QSoundEffect;

// The packaged sounds through QSoundEffect, each loaded once. A machine
// without an audio output, or a sound that will not load, logs one warning
// and plays nothing from then on: the board never waits on, or fails for,
// a sound.
class QtSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject *parent = nullptr);
    ~QtSoundPlayer() override;

    void play(AlertSound sound, double volume) override;
    void playChime(ChimeSound sound, double volume) override;

    // False once the player went silent.
    bool isAudible() const { return m_audible; }
    // Each sound is read and ready to play (never on a silent machine).
    bool isLoaded() const;
    static QString resourceOf(AlertSound sound);
    static QString resourceOf(ChimeSound sound);

private:
    void goSilent(const QString &why);

    QSoundEffect *load(const QString &resource);

    std::array<QSoundEffect *, 3> m_effects{};
    std::array<QSoundEffect *, kAllChimeSounds.size()> m_chimes{};
    bool m_audible = true;
};
