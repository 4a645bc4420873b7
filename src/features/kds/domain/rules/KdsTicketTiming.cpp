/*
 * Turns a ticket's start time and the clock into its timer text, urgency, band colour and next
 * action. kdsElapsed gives the elapsed time the other timing functions take; kdsRemaining sets it
 * against the target, and both urgency and timer label build on that. Urgency feeds the band tone,
 * the tone feeds the colour, and kdsTicketPhase joins the colour with the action on offer. Nothing
 * is stored between calls, so a timer advances when the caller passes a later now.
 */
#include "features/kds/domain/rules/KdsTicketTiming.h"

using std::chrono::microseconds;

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;

QString twoDigits(qint64 value)
{
    // Two is the minimum width: 7 gives "07", while 100 hours stay "100".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

microseconds kdsElapsed(const QDateTime &start, const QDateTime &now, microseconds clockSkew)
{
    if (!start.isValid() || !now.isValid())
        return microseconds::zero();
    const qint64 startUs = start.toMSecsSinceEpoch() * 1000;
    // The skew corrects the local clock alone, since start is taken as server time already.
    const qint64 correctedNowUs = now.toMSecsSinceEpoch() * 1000 + clockSkew.count();
    return microseconds(std::max<qint64>(correctedNowUs - startUs, 0));
}

std::optional<microseconds> kdsRemaining(microseconds elapsed, int targetMinutes)
{
    if (targetMinutes < 1)
        return std::nullopt;
    // Goes negative past the target: 12 minutes elapsed of 10 leave minus 2 minutes.
    return microseconds(qint64(targetMinutes) * kMicrosPerMinute) - elapsed;
}

KdsUrgency kdsUrgencyFor(microseconds elapsed, int targetMinutes)
{
    const auto remaining = kdsRemaining(elapsed, targetMinutes);
    if (!remaining)
        return KdsUrgency::normal;
    // Exactly on target is already critical, though the timer label still reads 00:00 without a
    // minus.
    if (remaining->count() <= 0)
        return KdsUrgency::critical;
    // A fifth of the target in seconds is target × 12, compared in integers so
    // that no rounding of 0.2 moves the amber threshold by a second.
    const qint64 seconds = remaining->count() / kMicrosPerSecond;
    // With a 10 minute target the limit is 120 seconds: 121 left is normal, while 120.9 is cut to
    // 120 and gives warning.
    return seconds > qint64(targetMinutes) * 12 ? KdsUrgency::normal : KdsUrgency::warning;
}

quint32 kdsUrgencyColor(KdsUrgency urgency)
{
    switch (urgency) {
    case KdsUrgency::critical: return kdsBandRed;
    case KdsUrgency::warning: return kdsBandAmber;
    case KdsUrgency::normal: return kdsBandBlue;
    }
    return kdsBandBlue;
}

QString kdsElapsedLabel(microseconds duration)
{
    const qint64 us = std::max<qint64>(duration.count(), 0);
    const qint64 totalSeconds = us / kMicrosPerSecond;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    // 3599 seconds read 59:59 and 3725 read 01:02, the odd seconds being dropped.
    if (hours >= 1)
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QString kdsTimerLabel(microseconds elapsed, int targetMinutes)
{
    const auto remaining = kdsRemaining(elapsed, targetMinutes);
    if (!remaining)
        return kdsElapsedLabel(elapsed);
    if (remaining->count() >= 0)
        return kdsElapsedLabel(*remaining);
    // Negated first because kdsElapsedLabel raises negative durations to zero. An overrun of less
    // than a second reads -00:00.
    return QLatin1Char('-') + kdsElapsedLabel(-*remaining);
}

KdsBandTone kdsBandTone(microseconds elapsed, const OrderEntity &order, int targetMinutes)
{
    // Comes before the completion test, so a stopped ticket that is also complete still shows the
    // stop.
    if (order.stop || order.status == OrderStatus::cancelled)
        return KdsBandTone::stop;
    // A guest still paying keeps the urgency colour: green would tell the
    // kitchen the ticket is gone while it is not.
    if (order.isScreenComplete() && !(order.frozen && !order.paid))
        return KdsBandTone::done;
    switch (kdsUrgencyFor(elapsed, targetMinutes)) {
    case KdsUrgency::critical: return KdsBandTone::late;
    case KdsUrgency::warning: return KdsBandTone::warning;
    case KdsUrgency::normal: break;
    }
    return KdsBandTone::normal;
}

QString kdsBandToneName(KdsBandTone tone)
{
    switch (tone) {
    case KdsBandTone::warning: return QStringLiteral("warning");
    case KdsBandTone::late: return QStringLiteral("late");
    case KdsBandTone::done: return QStringLiteral("done");
    case KdsBandTone::stop: return QStringLiteral("stop");
    case KdsBandTone::normal: break;
    }
    return QStringLiteral("normal");
}

quint32 kdsBandToneColor(KdsBandTone tone)
{
    switch (tone) {
    case KdsBandTone::stop: return kdsStopPhase.bandColor;
    case KdsBandTone::done: return kdsBandGreen;
    case KdsBandTone::late: return kdsUrgencyColor(KdsUrgency::critical);
    case KdsBandTone::warning: return kdsUrgencyColor(KdsUrgency::warning);
    case KdsBandTone::normal: break;
    }
    return kdsUrgencyColor(KdsUrgency::normal);
}

KdsTicketPhase kdsTicketPhase(microseconds elapsed, const OrderEntity &order, int targetMinutes)
{
    if (order.stop || order.status == OrderStatus::cancelled)
        return kdsStopPhase;

    const bool complete = order.isScreenComplete();
    const bool paidDone = order.paid && complete;

    KdsTicketPhase phase;
    phase.bandColor = kdsBandToneColor(kdsBandTone(elapsed, order, targetMinutes));

    // A frozen or paid ticket ignores its status here: it offers serve once it is both paid and
    // complete, and otherwise no action at all, even if its status is ready.
    if (order.frozen || order.paid) {
        if (paidDone)
            phase.advance = KdsTicketAdvance::serve;
    } else {
        switch (order.status) {
        case OrderStatus::newOrder: phase.advance = KdsTicketAdvance::start; break;
        case OrderStatus::cooking: phase.advance = KdsTicketAdvance::finish; break;
        case OrderStatus::ready: phase.advance = KdsTicketAdvance::serve; break;
        case OrderStatus::cancelled: break;
        }
    }
    return phase;
}

std::pair<int, int> kdsDrawnProgress(const QList<OrderItemEntity> &lines)
{
    int done = 0;
    int total = 0;
    for (const OrderItemEntity &line : lines) {
        // Skipped before the total as well: 2 ready of 3 own lines beside 4 others give {2, 3}. An
        // empty list gives {0, 0}.
        if (line.routing == KdsRouting::other)
            continue;
        ++total;
        if (line.status == KitchenItemStatus::ready)
            ++done;
    }
    return {done, total};
}
