#pragma once

#include <array>

// The alert sounds, from the mildest to the most urgent: when several are
// due at once, the greatest one plays.
enum class AlertSound { overdue, newTicket, urgent };

inline constexpr std::array kAllAlertSounds{AlertSound::overdue, AlertSound::newTicket, AlertSound::urgent};
