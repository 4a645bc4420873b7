// The Speed of service controllers without a window: which hours the charts
// span, rows taken by id (a new report moves and changes rows, never resets
// the list), and the strip's figures asked once at a time however often the
// history says it recorded.
#include "KdsServiceModels.h"
#include "KdsServiceScreenController.h"
#include "KdsServiceStripController.h"

#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/history/data/KdsHistoryStore.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The report made from empty input already has entries for the hours of both days, so a test only
// fills in ticket counts. Averages stay unset.
KdsServiceReport reportWithHours(const QList<QPair<int, int>> &todayHours, const QList<int> &otherHours = {})
{
    KdsServiceReport report = kdsServiceReport({}, QDate(2026, 3, 14));
    for (const auto &[hour, tickets] : todayHours)
        report.today.hours[hour].tickets = tickets;
    for (int hour : otherHours)
        report.lastWeek.hours[hour].tickets = 1;
    return report;
}

// No average stands for a group where nothing is finished yet, so finished is 0 and p90 is missing
// too. With an average, all of its tickets count as finished.
KdsGroupFigures group(const QString &key, int tickets, std::optional<qint64> averageMs)
{
    KdsGroupFigures g;
    g.key = key;
    g.stats.tickets = tickets;
    g.stats.finished = averageMs ? tickets : 0;
    g.stats.averageMs = averageMs;
    g.stats.p90Ms = averageMs;
    return g;
}

} // namespace

class TstServiceControllers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hourSpan_data()
    {
        QTest::addColumn<QList<int>>("today");
        QTest::addColumn<QList<int>>("lastWeek");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("nothing: the evening") << QList<int>{} << QList<int>{} << 16 << 23;
        // Both days widen the span: 11 comes from today and 19 from last week. That is nine hours,
        // already over the least of eight, so nothing is added.
        QTest::newRow("lunch to dinner across the days") << QList<int>{11, 13} << QList<int>{19} << 11 << 19;
        // Seven hours are added around 12, three before and four after, which gives 9 to 16.
        QTest::newRow("one hour grows to eight, both ways") << QList<int>{12} << QList<int>{} << 9 << 16;
        // Four hours after 22 would run past the end of the day, so the span stops at 23 and takes
        // the rest from before: 16 to 23, still eight hours.
        QTest::newRow("late night grows back") << QList<int>{22} << QList<int>{} << 16 << 23;
        QTest::newRow("just after midnight") << QList<int>{0} << QList<int>{} << 0 << 7;
        QTest::newRow("the whole day") << QList<int>{0} << QList<int>{23} << 0 << 23;
    }
    void hourSpan()
    {
        QFETCH(QList<int>, today);
        QFETCH(QList<int>, lastWeek);
        QFETCH(int, first);
        QFETCH(int, last);
        QList<QPair<int, int>> hours;
        for (int h : today)
            hours.append({h, 2});
        const auto [from, to] = KdsServiceScreenController::hourSpan(reportWithHours(hours, lastWeek));
        QCOMPARE(from, first);
        QCOMPARE(to, last);
    }

    void rowsAreTakenById()
    {
        KdsServiceScreenController screen;
        // Made before the first show, so it checks the model's signals and indexes through the
        // first fill as well as the later move and change.
        QAbstractItemModelTester stationsTester(screen.stations());
        KdsServiceReport report = reportWithHours({{12, 3}});
        report.stations = {group("hot", 5, 600'000), group("cold", 2, std::nullopt)};
        screen.show(report);
        QAbstractItemModel *stations = screen.stations();
        QCOMPARE(stations->rowCount(), 2);
        const QHash<int, QByteArray> roles = stations->roleNames();
        // Roles are looked up by name, the way a QML delegate reaches them, so the test does not
        // depend on their numbers.
        const int key = roles.key("key");
        const int average = roles.key("averageText");
        QCOMPARE(stations->index(0, 0).data(key).toString(), "hot");
        QCOMPARE(stations->index(0, 0).data(average).toString(), "10:00");
        QCOMPARE(stations->index(1, 0).data(average).toString(), "");

        // The spies start after the first fill, so the counts below belong to the second report
        // alone.
        QSignalSpy reset(stations, &QAbstractItemModel::modelReset);
        QSignalSpy moved(stations, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(stations, &QAbstractItemModel::dataChanged);
        // Cold moves to the top and gets new figures, hot keeps its own. That should cost one move
        // and one dataChanged; a model matching rows by position would report both rows as
        // changed.
        report.stations = {group("cold", 6, 300'000), group("hot", 5, 600'000)};
        screen.show(report);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(changed.size(), 1); // only cold changed
        QCOMPARE(stations->index(0, 0).data(key).toString(), "cold");
        // The same report again touches nothing.
        changed.clear();
        moved.clear();
        screen.show(report);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(moved.size(), 0);

        // The charts show only the span's hours, the line from each hour before.
        QAbstractItemModel *hours = screen.todayHours();
        QCOMPARE(hours->rowCount(), 8); // 9 to 16, around noon
        QCOMPARE(hours->index(0, 0).data(hours->roleNames().key("hour")).toInt(), 9);
        QCOMPARE(hours->index(3, 0).data(hours->roleNames().key("hour")).toInt(), 12);
        QCOMPARE(hours->index(3, 0).data(hours->roleNames().key("tickets")).toInt(), 3);
        // The report holds ticket counts but no averages, and the model says so with -1, which
        // can't be mistaken for an average of 0 minutes.
        QCOMPARE(hours->index(3, 0).data(hours->roleNames().key("previousAverageMinutes")).toDouble(), -1.0);
    }

    void stripAsksOnceAtATime()
    {
        QTemporaryDir dir;
        // Set before the container creates the history, because Qt's standard data location
        // follows this variable on Linux and the store should land in the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        // The clock and the preferences are only lent to the container, so they are declared
        // before it and destroyed after it. The strip comes later still and goes first.
        FakeScheduler clock(QDateTime(QDate(2026, 3, 14), QTime(14, 0)));
        const auto prefs = PreferenceStore::open(dir.filePath("config/p.json"));
        AppContainer container;
        container.overrideWith(preferenceStoreProvider, borrowHolder(*prefs));
        container.overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        const auto history = container.read(kdsHistoryProvider);

        KdsServiceStripController strip;
        strip.attach(&container);
        // Attaching asks at once and the answer comes back through the event loop, so the test has
        // to wait for it instead of reading the figures straight away.
        QVERIFY(strip.isAsking());
        QVERIFY(QTest::qWaitFor([&] { return !strip.isAsking(); }));
        QVERIFY(!strip.averageShown() && !strip.lateShown());

        // A burst of recordings: one question out, one more after it, no pile.
        KdsHistoryEvent seen;
        seen.kind = KdsHistoryEventKind::seen;
        seen.orderId = "o1";
        // Fired at 13:35 and ready at 13:58 by the fake clock, so the ticket took 23 minutes
        // against a target of 20. That gives the average "23:00" and one late ticket.
        seen.firedAt = clock.now().addSecs(-25 * 60).toMSecsSinceEpoch();
        seen.at = seen.firedAt;
        seen.targetMinutes = 20;
        KdsHistoryEvent ready = seen;
        ready.kind = KdsHistoryEventKind::ready;
        ready.at = clock.now().addSecs(-2 * 60).toMSecsSinceEpoch();
        QSignalSpy figures(&strip, &KdsServiceStripController::figuresChanged);
        history->record({seen});
        history->record({ready});
        // The same ready event again and again adds no ticket: the average and the late count
        // below are still those of one.
        for (int i = 0; i < 5; ++i)
            history->record({ready});
        QVERIFY(QTest::qWaitFor([&] { return strip.averageShown(); }));
        // The first answer may show the average while the follow-up question is still out, so the
        // figures are read only once nothing is being asked.
        QVERIFY(QTest::qWaitFor([&] { return !strip.isAsking(); }));
        QCOMPARE(strip.averageText(), "23:00");
        QVERIFY(strip.lateShown());
        QCOMPARE(strip.lateCount(), 1);
        QVERIFY(figures.size() <= 2);

        // Half an hour on, nothing newer: the average goes, today's late count stays.
        clock.advance(30 * 60'000);
        QVERIFY(QTest::qWaitFor([&] { return !strip.averageShown(); }));
        QVERIFY(strip.lateShown());
    }
};

QTEST_MAIN(TstServiceControllers)
#include "tst_service_controllers.moc"
