#pragma once

#include "core/providers/AppContainer.h"
#include "core/sound/AlertSound.h"

// Plays one alert sound at a volume from 0 to 1. Production plays the
// packaged sounds through Qt Multimedia; tests record what was asked.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(AlertSound sound, double volume) = 0;
};

// The machine's player; silent (after one warning) where there is no sound device.
extern const Provider<SoundPlayer> soundPlayerProvider;
