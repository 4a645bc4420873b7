#pragma once

// How the views take a finger, set once the application object exists and
// before the first window: the kitchen's screen is a touch screen first.
class TouchInput {
public:
    static void apply();
};
