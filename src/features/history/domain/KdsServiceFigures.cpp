/*
 * Turns a list of ticket histories into figures: time to ready, lateness, averages and
 * percentiles, by day, hour, station, service mode or dish. kdsServiceReport picks a day's tickets
 * by their fire time and hands them to the grouping functions, most of which feed one time per
 * ticket to a KdsServiceStatsBuilder. kdsStripFigures makes its own single pass. Nothing is kept
 * between calls. The station, mode, dish and usual-target functions don't filter by date, so the
 * caller must pass only the tickets of the wanted day.
 */
#include "features/history/domain/KdsServiceFigures.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr qint64 kMsPerMinute = 60'000;

// `time` is a duration, so it is added back to the fire time to give kdsIsLate the instant it
// expects. A ticket without a time is not late.
bool isLate(const KdsTicketHistory &ticket, std::optional<qint64> time)
{
    return time && kdsIsLate(ticket.firedAt, ticket.firedAt + *time, ticket.targetMinutes);
}

bool firedOn(const KdsTicketHistory &ticket, qint64 dayStart, qint64 nextDayStart)
{
    return ticket.firedAt >= dayStart && ticket.firedAt < nextDayStart;
}

// A station's own time: until its last line was ready, when each of its
// lines is known ready; else the ticket's.
std::optional<qint64> stationTime(const KdsTicketHistory &ticket, const QString &station)
{
    if (ticket.cancelledAt)
        return std::nullopt;
    // When no line names a station, every line counts for whichever station is asked. Once one
    // line does, the lines that don't name this station are skipped, those without any station
    // included.
    const bool linesKnowStations =
        std::any_of(ticket.lines.cbegin(), ticket.lines.cend(), [](const KdsLineHistory &l) { return !l.stations.isEmpty(); });
    std::optional<qint64> last;
    bool allReady = true;
    int lines = 0;
    for (const KdsLineHistory &line : ticket.lines) {
        if (linesKnowStations && !line.stations.contains(station))
            continue;
        ++lines;
        if (!line.readyAt) {
            allReady = false;
            break;
        }
        last = std::max(last.value_or(*line.readyAt), *line.readyAt);
    }
    // With grill lines ready 5 and 7 minutes after firing and a bar line after 1, grill gets 7
    // minutes and bar 1. If a line is still not ready, or none belongs to the station, the
    // ticket's own time stands in, which may be none.
    if (lines > 0 && allReady && last)
        return std::max<qint64>(*last - ticket.firedAt, 0);
    return kdsTimeToReady(ticket);
}

} // namespace

bool kdsIsLate(qint64 firedAt, qint64 finishedAt, int targetMinutes)
{
    if (targetMinutes < 1)
        return false;
    // With a target of 10 minutes, 600,000 ms is still on time and 600,001 ms is late.
    return finishedAt - firedAt > qint64(targetMinutes) * kMsPerMinute;
}

std::optional<qint64> kdsTimeToReady(const KdsTicketHistory &ticket)
{
    if (!ticket.readyAt || ticket.cancelledAt)
        return std::nullopt;
    // A ready time before the fire time counts as 0 rather than pulling averages down.
    return std::max<qint64>(*ticket.readyAt - ticket.firedAt, 0);
}

std::optional<qint64> kdsPercentile(QList<qint64> values, double p)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for 5 values and p 0.9, 4.5 rounds up to rank 5, index 4, the largest.
    // The clamp on the index matters for p 0, where rank 0 would give index -1.
    const auto rank = qsizetype(std::ceil(std::clamp(p, 0.0, 1.0) * double(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

qint64 kdsDayStart(const QDate &day)
{
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}

// Each call counts a ticket, but only one with a time enters the average, the percentile and the
// late count; `late` is ignored without a time.
void KdsServiceStatsBuilder::add(std::optional<qint64> time, bool late)
{
    ++m_tickets;
    if (!time)
        return;
    m_times.append(*time);
    if (late)
        ++m_late;
}

KdsServiceStats KdsServiceStatsBuilder::build() const
{
    KdsServiceStats stats;
    stats.tickets = m_tickets;
    stats.finished = int(m_times.size());
    stats.late = m_late;
    if (!m_times.isEmpty()) {
        qint64 sum = 0;
        for (qint64 t : m_times)
            sum += t;
        stats.averageMs = sum / m_times.size();
        stats.p90Ms = kdsPercentile(m_times, 0.9);
    }
    return stats;
}

QList<KdsHourFigures> kdsHourlyFigures(const QList<KdsTicketHistory> &tickets, const QDate &day)
{
    const qint64 start = kdsDayStart(day);
    // The next day's midnight is looked up rather than adding 24 hours, since a day with a clock
    // change can last 23 or 25.
    const qint64 end = kdsDayStart(day.addDays(1));
    std::array<KdsServiceStatsBuilder, 24> hours;
    for (const KdsTicketHistory &ticket : tickets) {
        if (!firedOn(ticket, start, end))
            continue;
        // The local hour, 0 to 23, so it fits the array. When clocks go back, both passes of the
        // repeated hour land in the same slot.
        const int hour = QDateTime::fromMSecsSinceEpoch(ticket.firedAt).time().hour();
        const std::optional<qint64> time = kdsTimeToReady(ticket);
        hours[size_t(hour)].add(time, isLate(ticket, time));
    }
    QList<KdsHourFigures> out;
    out.reserve(24);
    for (int h = 0; h < 24; ++h) {
        const KdsServiceStats stats = hours[size_t(h)].build();
        out.append({.hour = h,
                    .tickets = stats.tickets,
                    .finished = stats.finished,
                    .late = stats.late,
                    .averageMs = stats.averageMs});
    }
    return out;
}

KdsServiceStats kdsDayStats(const QList<KdsTicketHistory> &tickets, const QDate &day)
{
    const qint64 start = kdsDayStart(day);
    const qint64 end = kdsDayStart(day.addDays(1));
    KdsServiceStatsBuilder builder;
    for (const KdsTicketHistory &ticket : tickets)
        if (firedOn(ticket, start, end)) {
            const std::optional<qint64> time = kdsTimeToReady(ticket);
            builder.add(time, isLate(ticket, time));
        }
    return builder.build();
}

QList<KdsGroupFigures> kdsStationFigures(const QList<KdsTicketHistory> &tickets)
{
    // QMap keeps the stations sorted by id; the stable sort below relies on that for stations with
    // equal ticket counts. A ticket on two stations is counted under both.
    QMap<QString, KdsServiceStatsBuilder> stations;
    for (const KdsTicketHistory &ticket : tickets)
        for (const QString &station : ticket.stations) {
            const std::optional<qint64> time = stationTime(ticket, station);
            stations[station].add(time, isLate(ticket, time));
        }
    QList<KdsGroupFigures> out;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        out.append({it.key(), it.value().build()});
    std::stable_sort(out.begin(), out.end(), [](const KdsGroupFigures &a, const KdsGroupFigures &b) {
        return a.stats.tickets > b.stats.tickets;
    });
    return out;
}

QList<KdsGroupFigures> kdsServiceModeFigures(const QList<KdsTicketHistory> &tickets)
{
    const QStringList known{QStringLiteral("DINE_IN"), QStringLiteral("TAKEAWAY"), QStringLiteral("DELIVERY")};
    QMap<QString, KdsServiceStatsBuilder> modes;
    for (const KdsTicketHistory &ticket : tickets) {
        const std::optional<qint64> time = kdsTimeToReady(ticket);
        modes[ticket.serviceMode].add(time, isLate(ticket, time));
    }
    QList<KdsGroupFigures> out;
    for (const QString &mode : known)
        if (modes.contains(mode))
            out.append({mode, modes.value(mode).build()});
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        if (!known.contains(it.key()))
            out.append({it.key(), it.value().build()});
    return out;
}

QList<KdsDishFigures> kdsSlowestDishes(const QList<KdsTicketHistory> &tickets, int limit)
{
    struct Dish {
        QString productId;
        QString productName;
        QList<qint64> times;
        QMap<int, int> targets;
        int late = 0;
    };
    QHash<QString, Dish> dishes;
    for (const KdsTicketHistory &ticket : tickets) {
        if (ticket.cancelledAt)
            continue;
        for (const KdsLineHistory &line : ticket.lines) {
            if (!line.readyAt)
                continue;
            // A line added later runs from its own fire time, so it isn't charged for the minutes
            // before it was fired.
            const qint64 from = line.firedAt.value_or(ticket.firedAt);
            const qint64 time = std::max<qint64>(*line.readyAt - from, 0);
            // Lines without a product id are grouped by name instead, so that they don't all fall
            // into one dish.
            const QString key = line.productId.isEmpty() ? line.productName : line.productId;
            Dish &dish = dishes[key];
            dish.productId = line.productId;
            if (dish.productName.isEmpty())
                dish.productName = line.productName;
            dish.times.append(time);
            dish.targets[ticket.targetMinutes] += 1;
            if (kdsIsLate(from, *line.readyAt, ticket.targetMinutes))
                ++dish.late;
        }
    }
    QList<KdsDishFigures> out;
    for (const Dish &dish : std::as_const(dishes)) {
        qint64 sum = 0;
        for (qint64 t : dish.times)
            sum += t;
        int target = 0;
        int most = 0;
        // Targets come in ascending order and only a higher count replaces the choice, so 15 and
        // 20 minutes with two lines each give 15.
        for (auto it = dish.targets.cbegin(); it != dish.targets.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                target = it.key();
            }
        out.append({.productId = dish.productId,
                    .productName = dish.productName,
                    .lines = int(dish.times.size()),
                    .averageMs = sum / dish.times.size(),
                    .slowestMs = *std::max_element(dish.times.cbegin(), dish.times.cend()),
                    .targetMinutes = target,
                    .late = dish.late});
    }
    // The hash yields dishes in no fixed order; comparing down to the product id makes the result
    // the same for the same tickets.
    std::sort(out.begin(), out.end(), [](const KdsDishFigures &a, const KdsDishFigures &b) {
        if (a.averageMs != b.averageMs)
            return a.averageMs > b.averageMs;
        if (a.productName != b.productName)
            return a.productName < b.productName;
        return a.productId < b.productId;
    });
    // A negative limit keeps every dish.
    if (limit >= 0 && out.size() > limit)
        out.resize(limit);
    return out;
}

std::optional<int> kdsUsualTarget(const QList<KdsTicketHistory> &tickets)
{
    QMap<int, int> counts;
    for (const KdsTicketHistory &ticket : tickets)
        counts[ticket.targetMinutes] += 1;
    std::optional<int> best;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

KdsStripFigures kdsStripFigures(const QList<KdsTicketHistory> &tickets, qint64 now)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    const qint64 start = kdsDayStart(today);
    const qint64 end = kdsDayStart(today.addDays(1));
    const qint64 since = now - kKdsStripWindowMs;
    KdsStripFigures figures;
    qint64 sum = 0;
    for (const KdsTicketHistory &ticket : tickets) {
        const std::optional<qint64> time = kdsTimeToReady(ticket);
        if (!time)
            continue;
        // The two counts are independent: a ticket fired at 23:50 and ready at 00:05 is recent at
        // 00:10 but not part of today, which goes by fire time. A ready time later than `now`
        // isn't recent.
        if (*ticket.readyAt >= since && *ticket.readyAt <= now) {
            ++figures.finishedRecently;
            sum += *time;
        }
        if (firedOn(ticket, start, end)) {
            ++figures.finishedToday;
            if (isLate(ticket, time))
                ++figures.lateToday;
        }
    }
    if (figures.finishedRecently > 0)
        figures.recentAverageMs = sum / figures.finishedRecently;
    return figures;
}

namespace {

KdsServiceDay serviceDay(const QList<KdsTicketHistory> &tickets, const QDate &day)
{
    const qint64 start = kdsDayStart(day);
    const qint64 end = kdsDayStart(day.addDays(1));
    // kdsUsualTarget has no date filter, so it needs this list; the other two filter by day
    // themselves.
    QList<KdsTicketHistory> ofDay;
    for (const KdsTicketHistory &ticket : tickets)
        if (firedOn(ticket, start, end))
            ofDay.append(ticket);
    return {.date = day,
            .hours = kdsHourlyFigures(ofDay, day),
            .total = kdsDayStats(ofDay, day),
            .targetMinutes = kdsUsualTarget(ofDay)};
}

} // namespace

KdsServiceReport kdsServiceReport(const QList<KdsTicketHistory> &tickets, const QDate &today)
{
    KdsServiceReport report;
    report.today = serviceDay(tickets, today);
    report.yesterday = serviceDay(tickets, today.addDays(-1));
    // The tickets passed in must reach back to the start of this day, or its figures come out
    // empty or short.
    report.lastWeek = serviceDay(tickets, today.addDays(-7));
    const qint64 start = kdsDayStart(today);
    const qint64 end = kdsDayStart(today.addDays(1));
    QList<KdsTicketHistory> ofToday;
    for (const KdsTicketHistory &ticket : tickets)
        if (firedOn(ticket, start, end))
            ofToday.append(ticket);
    report.stations = kdsStationFigures(ofToday);
    report.modes = kdsServiceModeFigures(ofToday);
    report.dishes = kdsSlowestDishes(ofToday);
    return report;
}
