/*
 * Builds tickets, lines and local times in milliseconds, so that a test can write a kitchen's day
 * as a short table. A ticket starts with no lines, and the caller adds them.
 */
#pragma once

#include "features/history/domain/KdsHistoryRecords.h"

#include <QDateTime>

// Small tickets for the figures: times as local clock readings of one day.
namespace HistoryFixtures {

inline const QDate kDay{2026, 3, 14};

inline qint64 at(int hour, int minute, int second = 0, const QDate &day = kDay)
{
    return QDateTime(day, QTime(hour, minute, second)).toMSecsSinceEpoch();
}

inline qint64 minutes(double m)
{
    // The fraction of a millisecond is cut off; 1.5 gives 90000.
    return qint64(m * 60'000);
}

// A ticket fired at `fired`, ready `readyAfter` minutes later (none: never).
inline KdsTicketHistory ticket(const QString &id, qint64 fired, std::optional<double> readyAfter, int target = 20,
                               const QString &mode = QStringLiteral("DINE_IN"),
                               const QStringList &stations = {QStringLiteral("hot")})
{
    KdsTicketHistory t;
    t.orderId = id;
    t.serviceMode = mode;
    t.stations = stations;
    t.targetMinutes = target;
    t.firedAt = fired;
    // Shown the moment it is fired.
    t.shownAt = fired;
    if (readyAfter)
        t.readyAt = fired + minutes(*readyAfter);
    return t;
}

inline KdsLineHistory line(const QString &product, const QStringList &stations, std::optional<qint64> readyAt,
                           std::optional<qint64> firedAt = std::nullopt)
{
    KdsLineHistory l;
    // Derived from the product, so two lines of one product on a ticket need a second id set by
    // hand.
    l.lineId = product + QStringLiteral("-line");
    l.productId = QStringLiteral("p-") + product;
    l.productName = product;
    l.quantity = 1;
    l.stations = stations;
    // None means the line went out with its ticket.
    l.firedAt = firedAt;
    l.readyAt = readyAt;
    return l;
}

} // namespace HistoryFixtures
