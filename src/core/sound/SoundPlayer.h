#pragma once

#include "core/providers/AppContainer.h"
#include "core/sound/AlertSound.h"
#include "core/sound/ChimeSound.h"

// Plays one alert sound at a volume from 0 to 1. Production plays the
// packaged sounds through Qt Multimedia; tests record what was asked.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(AlertSound sound, double volume) = 0;
    // The kitchen's own screens never chime: a player that has no chimes
    // stays silent for them.
    virtual void playChime(ChimeSound sound, double volume)
    {
        (void)sound;
        (void)volume;
    }
};

// The machine's player; silent (after one warning) where there is no sound device.
extern const Provider<SoundPlayer> soundPlayerProvider;
