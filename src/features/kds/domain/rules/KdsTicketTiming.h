#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// Timers, urgency and the phase of a ticket, computed at draw time from the
// ticket and the clock. Durations are microseconds; every conversion to
// seconds, minutes or hours truncates toward zero.

enum class KdsUrgency { normal, warning, critical };

// The next whole-ticket action; the card decides which it offers.
enum class KdsTicketAdvance { start, finish, serve, acknowledgeStop };

// Header band colours (ARGB).
inline constexpr quint32 kdsBandRed = 0xFFDC2626;
inline constexpr quint32 kdsBandAmber = 0xFFD97706;
inline constexpr quint32 kdsBandBlue = 0xFF2563EB;
inline constexpr quint32 kdsBandGreen = 0xFF16A34A;

struct KdsTicketPhase {
    quint32 bandColor = kdsBandBlue;
    std::optional<KdsTicketAdvance> advance;

    bool operator==(const KdsTicketPhase &) const = default;
};

// Stopped or cancelled tickets all look the same: red, waiting for the cook to
// acknowledge the stop.
inline constexpr KdsTicketPhase kdsStopPhase{kdsBandRed, KdsTicketAdvance::acknowledgeStop};

// Time since start on the server's clock (local now + skew); never negative,
// so a clock change cannot make a timer run backwards into minus.
std::chrono::microseconds kdsElapsed(const QDateTime &start, const QDateTime &now,
                                     std::chrono::microseconds clockSkew);

// Time left to the target; none when there is no target (below 1 minute).
std::optional<std::chrono::microseconds> kdsRemaining(std::chrono::microseconds elapsed, int targetMinutes);

KdsUrgency kdsUrgencyFor(std::chrono::microseconds elapsed, int targetMinutes);

// Band colour of an urgency: blue, amber, red.
quint32 kdsUrgencyColor(KdsUrgency urgency);

// MM:SS below an hour, HH:MM from an hour on; no unit, told apart by size.
QString kdsElapsedLabel(std::chrono::microseconds duration);

// Countdown to the target, "-" and the overrun once past it, or a count-up
// when there is no target.
QString kdsTimerLabel(std::chrono::microseconds elapsed, int targetMinutes);

// What a ticket's band says, which its colour shows: the urgency, every line
// done, or stopped. Views that swap the palette colour the band by its tone.
enum class KdsBandTone { normal, warning, late, done, stop };

KdsBandTone kdsBandTone(std::chrono::microseconds elapsed, const OrderEntity &order, int targetMinutes);
// "normal", "warning", "late", "done", "stop": how views name a tone.
QString kdsBandToneName(KdsBandTone tone);
// The standard colour of a tone: blue, amber, red, green, red.
quint32 kdsBandToneColor(KdsBandTone tone);

KdsTicketPhase kdsTicketPhase(std::chrono::microseconds elapsed, const OrderEntity &order, int targetMinutes);

// (done, total) over the lines a card shows, counting only this station's lines.
std::pair<int, int> kdsDrawnProgress(const QList<OrderItemEntity> &lines);
