/*
 * Builds history events for tests from a few arguments, with times counted in minutes from a fixed
 * noon. line() starts from ticket() and adds the dish, while seen() stands alone, as only it
 * carries the order's description and target.
 */
#pragma once

#include "features/history/domain/KdsHistoryRecords.h"

#include <QDateTime>

// Events as the recorder sends them, written short.
namespace HistoryEvents {

// Built when asked, in the zone the test runs in.
inline QDateTime noon()
{
    return QDateTime(QDate(2026, 3, 14), QTime(12, 0));
}

// Fractions work: noonPlus(0.5) is 30,000 ms after noon.
inline qint64 noonPlus(double minutes)
{
    return noon().toMSecsSinceEpoch() + qint64(minutes * 60'000);
}

// The default target of 20 minutes decides which tests count as late.
inline KdsHistoryEvent seen(const QString &orderId, qint64 firedAt, qint64 at, const QStringList &stations = {"hot"},
                            int target = 20)
{
    KdsHistoryEvent e;
    e.kind = KdsHistoryEventKind::seen;
    e.orderId = orderId;
    e.firedAt = firedAt;
    e.at = at;
    e.orderNumber = 41;
    e.serviceMode = QStringLiteral("DINE_IN");
    e.channel = QStringLiteral("OWN");
    e.stations = stations;
    e.targetMinutes = target;
    return e;
}

// An empty cook leaves id and name unset; "Aziz" gives the id "id-Aziz".
inline KdsHistoryEvent ticket(KdsHistoryEventKind kind, const QString &orderId, qint64 firedAt, qint64 at,
                              const QString &detail = {}, const QString &cook = {})
{
    KdsHistoryEvent e;
    e.kind = kind;
    e.orderId = orderId;
    e.firedAt = firedAt;
    e.at = at;
    e.detail = detail;
    if (!cook.isEmpty()) {
        e.cookId = QStringLiteral("id-") + cook;
        e.cookName = cook;
    }
    return e;
}

// Product id and name derive from the line id: "l1" becomes "p-l1" and "Dish l1".
inline KdsHistoryEvent line(KdsHistoryEventKind kind, const QString &orderId, qint64 firedAt, qint64 at,
                            const QString &lineId, const QString &detail = {})
{
    KdsHistoryEvent e = ticket(kind, orderId, firedAt, at, detail);
    e.lineId = lineId;
    e.productId = QStringLiteral("p-") + lineId;
    e.productName = QStringLiteral("Dish ") + lineId;
    e.quantity = 2;
    e.stations = {QStringLiteral("hot")};
    return e;
}

} // namespace HistoryEvents
