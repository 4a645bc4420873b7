#pragma once

#include "features/history/domain/KdsHistoryRecords.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The speed-of-service figures, computed from the history's tickets. Pure
// functions: the same tickets give the same figures, whichever thread asks.
// A ticket counts as finished once it is ready here (a serve of a ticket
// never seen ready finishes it too); stopped and cancelled tickets are
// counted but never timed.

// Late: finished more than its target after it was fired. A target under a
// minute is no target, so nothing is late against it.
bool kdsIsLate(qint64 firedAt, qint64 finishedAt, int targetMinutes);
// From fire to ready, never negative; none while not ready, or when cancelled.
std::optional<qint64> kdsTimeToReady(const KdsTicketHistory &ticket);
// Nearest rank: the smallest value with at least share p (0..1] of the values
// at or below it. None for no values.
std::optional<qint64> kdsPercentile(QList<qint64> values, double p);

// Local midnight opening `day`, in milliseconds since the epoch.
qint64 kdsDayStart(const QDate &day);

struct KdsServiceStats {
    int tickets = 0;
    int finished = 0;
    int late = 0;
    std::optional<qint64> averageMs{}; // truncated toward zero
    std::optional<qint64> p90Ms{};

    // Late among the finished, 0..1; none when none finished.
    std::optional<double> lateShare() const
    {
        return finished > 0 ? std::optional(double(late) / finished) : std::nullopt;
    }
    bool operator==(const KdsServiceStats &) const = default;
};

// Collects tickets one at a time: `time` is the time to ready, none when unfinished.
class KdsServiceStatsBuilder {
public:
    void add(std::optional<qint64> time, bool late);
    KdsServiceStats build() const;

private:
    int m_tickets = 0;
    int m_late = 0;
    QList<qint64> m_times;
};

// One hour of a day, by the hour the tickets were fired (local time).
struct KdsHourFigures {
    int hour = 0;
    int tickets = 0;
    int finished = 0;
    int late = 0;
    std::optional<qint64> averageMs{};
    bool operator==(const KdsHourFigures &) const = default;
};

// Figures of one group: a station, or a service mode.
struct KdsGroupFigures {
    QString key{}; // station id, or the service mode's wire text
    KdsServiceStats stats{};
    bool operator==(const KdsGroupFigures &) const = default;
};

// One dish of the day: how long its lines took from fire to ready.
struct KdsDishFigures {
    QString productId{};
    QString productName{};
    int lines = 0; // lines of it that became ready
    qint64 averageMs = 0;
    qint64 slowestMs = 0;
    // The target of the tickets it was on (the most common one).
    int targetMinutes = 0;
    int late = 0;
    bool operator==(const KdsDishFigures &) const = default;
};

// The 24 hours of `day` (tickets fired on other days are left out).
QList<KdsHourFigures> kdsHourlyFigures(const QList<KdsTicketHistory> &tickets, const QDate &day);
// The whole of `day`.
KdsServiceStats kdsDayStats(const QList<KdsTicketHistory> &tickets, const QDate &day);
// Per station this screen had lines on: a station's time is from fire until
// its own last line was ready. Most tickets first, then by id.
QList<KdsGroupFigures> kdsStationFigures(const QList<KdsTicketHistory> &tickets);
// Per service mode: dine in, takeaway, delivery, then any other.
QList<KdsGroupFigures> kdsServiceModeFigures(const QList<KdsTicketHistory> &tickets);
// The `limit` dishes with the longest average time to ready, slowest first;
// ties by name.
QList<KdsDishFigures> kdsSlowestDishes(const QList<KdsTicketHistory> &tickets, int limit = 10);
// The most common target among the tickets (the smaller on a tie); none for no tickets.
std::optional<int> kdsUsualTarget(const QList<KdsTicketHistory> &tickets);

// What the status strip shows.
struct KdsStripFigures {
    int finishedRecently = 0; // ready in the last 30 minutes
    std::optional<qint64> recentAverageMs{};
    int finishedToday = 0;
    int lateToday = 0;
    bool operator==(const KdsStripFigures &) const = default;
};
inline constexpr qint64 kKdsStripWindowMs = 30 * 60 * 1000;
// `now` on the server's clock; "today" is the local day `now` falls in.
KdsStripFigures kdsStripFigures(const QList<KdsTicketHistory> &tickets, qint64 now);

// Everything the Speed of service screen shows for `today`.
struct KdsServiceDay {
    QDate date{};
    QList<KdsHourFigures> hours{};
    KdsServiceStats total{};
    std::optional<int> targetMinutes{};
    bool operator==(const KdsServiceDay &) const = default;
};
struct KdsServiceReport {
    KdsServiceDay today{};
    KdsServiceDay yesterday{};
    KdsServiceDay lastWeek{}; // the same weekday a week before
    QList<KdsGroupFigures> stations{}; // today
    QList<KdsGroupFigures> modes{};    // today
    QList<KdsDishFigures> dishes{};    // today
    bool operator==(const KdsServiceReport &) const = default;
};
KdsServiceReport kdsServiceReport(const QList<KdsTicketHistory> &tickets, const QDate &today);
