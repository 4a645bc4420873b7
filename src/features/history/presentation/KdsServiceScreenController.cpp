/*
 * Keeps the last report of the history and turns it into chart scales, day summaries and list
 * rows. Following a history starts a periodic reload(), whose answer goes to show(), which stores
 * the report, works out the scales and lets applyRows() fill the models. Station names are fetched
 * separately and may come before or after the report, so applyRows() can be run again from the
 * stored report without a new query.
 */
#include "KdsServiceScreenController.h"

#include "core/async/Futures.h"
#include "KdsServiceModels.h"

#include "core/async/Scheduler.h"
#include "core/l10n/AppLocalizations.h"
#include "core/logging/TimingMarks.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/history/data/KdsHistoryStore.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"

#include <QJsonObject>
#include <QPointer>

#include <cmath>

namespace {

QString durationText(std::optional<qint64> ms)
{
    return ms ? kdsElapsedLabel(std::chrono::milliseconds(*ms)) : QString();
}

// Keeps fractions for drawing: 90,000 ms gives 1.5. No value gives -1, which no real duration can
// be mistaken for.
double minutesOf(std::optional<qint64> ms)
{
    return ms ? double(*ms) / 60'000.0 : -1;
}

// Rounds to whole percents, so 0.125 reads "13%"; no share gives an empty text rather than "0%".
QString shareText(std::optional<double> share)
{
    return share ? QStringLiteral("%1%").arg(qRound(*share * 100)) : QString();
}

// A mode not listed here is shown under its wire name, so its row still has a label.
QString modeName(const QString &wireMode)
{
    if (wireMode == QLatin1String("DINE_IN"))
        return AppLocalizations::tr(QStringLiteral("kds_type_dine_in"));
    if (wireMode == QLatin1String("TAKEAWAY"))
        return AppLocalizations::tr(QStringLiteral("kds_type_takeaway"));
    if (wireMode == QLatin1String("DELIVERY"))
        return AppLocalizations::tr(QStringLiteral("kds_type_delivery"));
    return wireMode;
}

// Each row also carries the average of the row before it. With averages of 6 minutes at 12, none
// at 13 and 9 at 14, the previous values are -1, 6 and -1, so an hour without an average breaks
// the line. Hours outside the span are skipped before they touch the previous value, so the first
// row has -1.
QList<KdsServiceHourRow> hourRows(const KdsServiceDay &day, int first, int last)
{
    QList<KdsServiceHourRow> rows;
    double previous = -1;
    for (const KdsHourFigures &hour : day.hours) {
        if (hour.hour < first || hour.hour > last)
            continue;
        rows.append({.hour = hour.hour,
                     .tickets = hour.tickets,
                     .late = hour.late,
                     .averageMinutes = minutesOf(hour.averageMs),
                     .averageText = durationText(hour.averageMs),
                     .previousAverageMinutes = previous});
        previous = minutesOf(hour.averageMs);
    }
    return rows;
}

KdsServiceGroupRow groupRow(const KdsGroupFigures &group, const QString &name)
{
    return {.key = group.key,
            .name = name,
            .tickets = group.stats.tickets,
            .finished = group.stats.finished,
            .averageText = durationText(group.stats.averageMs),
            .p90Text = durationText(group.stats.p90Ms),
            .lateShareText = shareText(group.stats.lateShare()),
            .lateShare = group.stats.lateShare().value_or(0)};
}

} // namespace

KdsServiceScreenController::KdsServiceScreenController(QObject *parent)
    : KdsBoardViewController(parent), m_history(this, kdsHistoryProvider), m_todayHours(std::make_unique<KdsServiceHourModel>()),
      m_yesterdayHours(std::make_unique<KdsServiceHourModel>()),
      m_lastWeekHours(std::make_unique<KdsServiceHourModel>()), m_stations(std::make_unique<KdsServiceGroupModel>()),
      m_modes(std::make_unique<KdsServiceGroupModel>()), m_dishes(std::make_unique<KdsServiceDishModel>())
{
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
KdsServiceScreenController::~KdsServiceScreenController() = default;

QAbstractItemModel *KdsServiceScreenController::todayHours() const { return m_todayHours.get(); }
QAbstractItemModel *KdsServiceScreenController::yesterdayHours() const { return m_yesterdayHours.get(); }
QAbstractItemModel *KdsServiceScreenController::lastWeekHours() const { return m_lastWeekHours.get(); }
QAbstractItemModel *KdsServiceScreenController::stations() const { return m_stations.get(); }
QAbstractItemModel *KdsServiceScreenController::modes() const { return m_modes.get(); }
QAbstractItemModel *KdsServiceScreenController::dishes() const { return m_dishes.get(); }

// False before the first report as well as for three days without tickets; loading() tells the two
// apart.
bool KdsServiceScreenController::hasData() const
{
    return m_report
        && (m_report->today.total.tickets > 0 || m_report->yesterday.total.tickets > 0
            || m_report->lastWeek.total.tickets > 0);
}

QVariantMap KdsServiceScreenController::daySummary(const KdsServiceDay *day) const
{
    if (!day)
        return {};
    return {{QStringLiteral("date"), day->date.toString(QStringLiteral("dd.MM"))},
            {QStringLiteral("tickets"), day->total.tickets},
            {QStringLiteral("finished"), day->total.finished},
            {QStringLiteral("late"), day->total.late},
            {QStringLiteral("averageText"), durationText(day->total.averageMs)},
            {QStringLiteral("targetMinutes"), day->targetMinutes.value_or(0)}};
}

// Takes the day from the scheduler's clock, and from the system's when there is no container or
// the read throws.
QDate KdsServiceScreenController::currentDay() const
{
    if (AppContainer *c = container()) {
        try {
            return c->read(schedulerProvider)->now().date();
        } catch (...) {
        }
    }
    return QDate::currentDate();
}

void KdsServiceScreenController::onStoreChanged()
{
    followHistory();
}

void KdsServiceScreenController::onSettingsChanged()
{
    followHistory();
}

void KdsServiceScreenController::onTextsChanged()
{
    applyRows();
}

// Both the store and the settings hook lead here, so it must bear repeated calls: only a changed
// link starts a new timer and a new query.
void KdsServiceScreenController::followHistory()
{
    const bool changed = m_history.follow(container());
    if (!m_history) {
        m_timer.reset();
        // No history to read: the screen says there is nothing yet.
        if (!m_report)
            show(kdsServiceReport({}, currentDay()));
        return;
    }
    if (!changed)
        return;
    try {
        m_timer = container()->read(schedulerProvider)->startPeriodic(kRefreshInterval, [this] { reload(); });
    } catch (const KdsException &) {
        // No clock: the figures are read on opening and on Refresh.
    }
    reload();
    nameStations();
}

// A call made while a query is out is dropped, not queued; the next tick asks again. The day is
// read at each call, so a screen left open past midnight moves on to the new day.
void KdsServiceScreenController::reload()
{
    if (!m_history || m_asking)
        return;
    m_asking = true;
    whenDone(m_history->serviceReport(currentDay()), this, [this](QFuture<KdsServiceReport> answer) {
        // Cleared before result(), which rethrows a stored exception: a flag left set would block
        // every later reload.
        m_asking = false;
        show(answer.result());
    });
}

void KdsServiceScreenController::nameStations()
{
    AppContainer *c = container();
    if (!c || m_namesAsked)
        return;
    // Set before anything can fail, so a failed attempt isn't repeated by this controller either.
    m_namesAsked = true;
    QFuture<QList<QJsonObject>> groups;
    try {
        if (!c->read(connectionConfigProvider)->baseUrl())
            return; // no server to ask
        groups = c->read(kdsRepositoryProvider)->listGroups();
    } catch (...) {
        return; // no server: the stations keep their ids
    }
    whenDone(groups, this, [this](QFuture<QList<QJsonObject>> answer) {
        try {
            for (const QJsonObject &group : answer.result()) {
                // Through QVariant a numeric id becomes text too; QJsonValue::toString() alone
                // would give an empty string for it.
                const QString id = group.value(QStringLiteral("id")).toVariant().toString();
                const QString name = group.value(QStringLiteral("name")).toString().trimmed();
                if (!id.isEmpty() && !name.isEmpty())
                    m_stationNames.insert(id, name);
            }
        } catch (...) {
            return; // unreachable server: ids it is
        }
        applyRows();
    });
}

// Finds the first and last hour with tickets, then widens by turns, later hour first. Tickets from
// 12 to 14 grow to 15, 11, 16, 10 and 17, giving 10 to 17. At the end of the day only the start
// moves: 22 to 23 becomes 16 to 23.
std::pair<int, int> KdsServiceScreenController::hourSpan(const KdsServiceReport &report)
{
    int first = 24;
    int last = -1;
    for (const KdsServiceDay *day : {&report.today, &report.yesterday, &report.lastWeek})
        for (const KdsHourFigures &hour : day->hours)
            if (hour.tickets > 0) {
                first = std::min(first, hour.hour);
                last = std::max(last, hour.hour);
            }
    // No tickets on any day: the last eight hours, 16 to 23.
    if (last < 0)
        return {24 - kShortestSpan, 23};
    while (last - first + 1 < kShortestSpan) {
        if (last < 23)
            ++last;
        // Checked again because the step above may have reached the length already; without it the
        // span could end one hour too long.
        if (last - first + 1 < kShortestSpan && first > 0)
            --first;
    }
    return {first, last};
}

// The report and the span are stored before applyRows(), which reads both, and the signal comes
// last so that bindings read finished values.
void KdsServiceScreenController::show(const KdsServiceReport &report)
{
    m_report = report;
    const auto [first, last] = hourSpan(report);
    m_firstHour = first;
    m_lastHour = last;
    int maxTickets = 1;
    // Covers averages and targets of all three days, so their charts share one scale. A highest
    // point of 18 gives 20.7 with the added room, then 25; starting from 1 keeps the scale at 5 or
    // more, and the -1 of an empty hour never wins.
    double maxMinutes = 1;
    for (const KdsServiceDay *day : {&report.today, &report.yesterday, &report.lastWeek}) {
        for (const KdsHourFigures &hour : day->hours) {
            maxTickets = std::max(maxTickets, hour.tickets);
            maxMinutes = std::max(maxMinutes, minutesOf(hour.averageMs));
        }
        maxMinutes = std::max(maxMinutes, double(day->targetMinutes.value_or(0)));
    }
    m_maxTickets = maxTickets;
    // Room above the highest point, in whole five minutes.
    m_maxMinutes = std::ceil(maxMinutes * 1.15 / 5.0) * 5.0;
    applyRows();
    Q_EMIT reportChanged();
    // The frame that draws these figures, for the benchmarks.
    TimingMarks::note(QStringLiteral("service@%1").arg(++m_shown));
}

// Rebuilds all rows from the stored report, looking up names and formatting texts afresh; this is
// what a language change or late station names need.
void KdsServiceScreenController::applyRows()
{
    if (!m_report)
        return;
    m_todayHours->set(hourRows(m_report->today, m_firstHour, m_lastHour));
    m_yesterdayHours->set(hourRows(m_report->yesterday, m_firstHour, m_lastHour));
    m_lastWeekHours->set(hourRows(m_report->lastWeek, m_firstHour, m_lastHour));
    QList<KdsServiceGroupRow> stations;
    for (const KdsGroupFigures &group : m_report->stations)
        stations.append(groupRow(group, m_stationNames.value(group.key, group.key)));
    m_stations->set(stations);
    QList<KdsServiceGroupRow> modes;
    for (const KdsGroupFigures &group : m_report->modes)
        modes.append(groupRow(group, modeName(group.key)));
    m_modes->set(modes);
    QList<KdsServiceDishRow> dishes;
    for (const KdsDishFigures &dish : m_report->dishes) {
        // A target below one minute counts as none: no target text, and the dish is never over it.
        const bool hasTarget = dish.targetMinutes >= 1;
        // A dish without a product id is keyed by its name, as the model needs a key for each row.
        dishes.append({.key = dish.productId.isEmpty() ? dish.productName : dish.productId,
                       .name = dish.productName,
                       .lines = dish.lines,
                       .averageText = durationText(dish.averageMs),
                       .slowestText = durationText(dish.slowestMs),
                       .targetText = hasTarget ? kdsElapsedLabel(std::chrono::minutes(dish.targetMinutes)) : QString(),
                       .overTarget = hasTarget && kdsIsLate(0, dish.averageMs, dish.targetMinutes),
                       .late = dish.late});
    }
    m_dishes->set(dishes);
}
