#pragma once

#include <array>

// The chimes of the expo and the guests' board. Apart from the alert sounds:
// a chime is news that something is done, never a warning, and does not
// compete with them for the one sound of a refresh.
enum class ChimeSound { orderReady, pickupReady };

inline constexpr std::array kAllChimeSounds{ChimeSound::orderReady, ChimeSound::pickupReady};
