// The speed-of-service figures on tables of tickets: per hour, per station,
// per service mode, the 90th percentile, the late share, the slowest dishes
// and the strip's two figures.
#include "features/history/domain/KdsServiceFigures.h"

#include "HistoryFixtures.h"

#include <QTest>

using namespace HistoryFixtures;

// Test columns travel as QVariant, which needs these types declared before addColumn() uses them.
Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(QList<KdsTicketHistory>)

namespace {

// Takes the ticket by value and returns a list of one, which can serve as a whole table or be
// appended to a longer one.
QList<KdsTicketHistory> withLines(KdsTicketHistory t, const QList<KdsLineHistory> &lines)
{
    t.lines = lines;
    return {t};
}

} // namespace

// The figures are plain functions of a ticket list, a day and a moment, so these tests need no
// database, thread or clock.
class TstHistoryFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void percentile_data()
    {
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<double>("p");
        QTest::addColumn<std::optional<qint64>>("expected");
        // No values means no percentile, not zero.
        QTest::newRow("none") << QList<qint64>{} << 0.9 << std::optional<qint64>();
        QTest::newRow("one") << QList<qint64>{7} << 0.9 << std::optional<qint64>(7);
        // Nearest rank: ceil(0.9 x 10) = 9th of the sorted values.
        QTest::newRow("ten, unsorted") << QList<qint64>{10, 1, 9, 2, 8, 3, 7, 4, 6, 5} << 0.9
                                       << std::optional<qint64>(9);
        // 0.9 x 11 is 9.9, which rounds up to rank 10.
        QTest::newRow("eleven: the 10th") << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << 0.9
                                          << std::optional<qint64>(10);
        // 0.9 x 2 is 1.8, so rank 2. The result is one of the values given, never a point between
        // them.
        QTest::newRow("two: the higher") << QList<qint64>{100, 200} << 0.9 << std::optional<qint64>(200);
        // 0.5 x 4 is exactly 2, so the second smallest is taken and not 2.5, the mean of the
        // middle pair.
        QTest::newRow("median of four") << QList<qint64>{4, 1, 3, 2} << 0.5 << std::optional<qint64>(2);
        // The top of the range: rank 3 of 3 is the largest value and must not step past the end.
        QTest::newRow("all") << QList<qint64>{3, 1, 2} << 1.0 << std::optional<qint64>(3);
    }
    void percentile()
    {
        QFETCH(QList<qint64>, values);
        QFETCH(double, p);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(kdsPercentile(values, p), expected);
    }

    void late_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("late");
        QTest::newRow("well within") << 12.0 << 20 << false;
        // The target minute itself is still on time; only going over it is late.
        QTest::newRow("exactly on target") << 20.0 << 20 << false;
        QTest::newRow("a second over") << 20.0 + 1.0 / 60 << 20 << true;
        // A target of 0 means there is none, so even five hours cannot be late.
        QTest::newRow("no target") << 300.0 << 0 << false;
    }
    void late()
    {
        QFETCH(double, after);
        QFETCH(int, target);
        QFETCH(bool, late);
        const qint64 fired = at(12, 0);
        QCOMPARE(kdsIsLate(fired, fired + minutes(after), target), late);
    }

    void hourly_data()
    {
        QTest::addColumn<QList<KdsTicketHistory>>("tickets");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("lateCount");
        // Empty when nothing fired in that hour was finished, so an idle hour does not look like
        // an instant one.
        QTest::addColumn<std::optional<qint64>>("average");

        const QList<KdsTicketHistory> lunch{
            ticket("a", at(12, 5), 10),  ticket("b", at(12, 40), 30), ticket("c", at(12, 59, 59), std::nullopt),
            ticket("d", at(13, 0), 8),   ticket("e", at(11, 59, 59), 4),
            // Fired the day before at the same hour: another day's.
            ticket("f", at(12, 10, 0, kDay.addDays(-1)), 5),
        };
        // a took 10 minutes and b 30, so the average is 20 and only b is over its target of 20. c
        // is counted as a ticket but has no time to add.
        QTest::newRow("12: fired 12:00-12:59, unfinished counted, not timed")
            << lunch << 12 << 3 << 2 << 1 << std::optional<qint64>(minutes(20));
        QTest::newRow("13: 13:00 sharp opens it") << lunch << 13 << 1 << 1 << 0 << std::optional<qint64>(minutes(8));
        // e is fired at 11:59:59 and ready at 12:03:59, and still belongs to hour 11: the fire
        // decides, not the finish.
        QTest::newRow("11: a second before noon") << lunch << 11 << 1 << 1 << 0 << std::optional<qint64>(minutes(4));
        QTest::newRow("quiet hour") << lunch << 15 << 0 << 0 << 0 << std::optional<qint64>();

        // It has a ready time as well, two minutes after the cancellation, and must still stay out
        // of the average.
        KdsTicketHistory cancelled = ticket("x", at(18, 0), 5);
        cancelled.cancelledAt = at(18, 3);
        QTest::newRow("cancelled: counted, never timed")
            << QList<KdsTicketHistory>{cancelled, ticket("y", at(18, 30), 15)} << 18 << 2 << 1 << 0
            << std::optional<qint64>(minutes(15));
        // The second ticket takes 1/60000 of a minute longer, a millisecond on paper. The mean of
        // 60000.5 ms is cut to 60000.
        QTest::newRow("average truncates toward zero")
            << QList<KdsTicketHistory>{ticket("p", at(9, 0), 1), ticket("q", at(9, 1), 1.0 + 1.0 / 60000)} << 9 << 2
            << 2 << 0 << std::optional<qint64>(minutes(1));
    }
    void hourly()
    {
        QFETCH(QList<KdsTicketHistory>, tickets);
        QFETCH(int, hour);
        QFETCH(int, count);
        QFETCH(int, finished);
        QFETCH(int, lateCount);
        QFETCH(std::optional<qint64>, average);
        const QList<KdsHourFigures> hours = kdsHourlyFigures(tickets, kDay);
        // Hours without tickets have their entry too, which is what allows indexing by hour below.
        QCOMPARE(hours.size(), 24);
        const KdsHourFigures &h = hours[hour];
        QCOMPARE(h.hour, hour);
        QCOMPARE(h.tickets, count);
        QCOMPARE(h.finished, finished);
        QCOMPARE(h.late, lateCount);
        QCOMPARE(h.averageMs, average);
    }

    void stations_data()
    {
        QTest::addColumn<QList<KdsTicketHistory>>("tickets");
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::optional<qint64>>("average");
        QTest::addColumn<std::optional<qint64>>("p90");
        QTest::addColumn<int>("lateCount");

        const qint64 fired = at(12, 0);
        // Hot's last line ready after 25 min (late on 20), cold's after 6.
        const QList<KdsTicketHistory> split = withLines(
            ticket("t", fired, 25, 20, "DINE_IN", {"cold", "hot"}),
            {line("soup", {"hot"}, fired + minutes(12)), line("steak", {"hot"}, fired + minutes(25)),
             line("salad", {"cold"}, fired + minutes(6))});
        // Hot is done when its slower line is, the steak at 25 minutes and not the soup at 12.
        QTest::newRow("a station's own last line") << split << "hot" << 1 << std::optional(minutes(25))
                                                   << std::optional(minutes(25)) << 1;
        // Cold's 6 minutes are on time although the ticket as a whole was late; a station answers
        // for its own lines only.
        QTest::newRow("the other station finished sooner")
            << split << "cold" << 1 << std::optional(minutes(6)) << std::optional(minutes(6)) << 0;

        // A line of ours that was ready before this screen first showed it
        // has no time: the ticket's own time stands in.
        const QList<KdsTicketHistory> unknown = withLines(
            ticket("u", fired, 18, 20, "DINE_IN", {"grill"}),
            {line("kebab", {"grill"}, std::nullopt), line("corn", {"grill"}, fired + minutes(3))});
        QTest::newRow("a line without a time: the ticket's") << unknown << "grill" << 1 << std::optional(minutes(18))
                                                             << std::optional(minutes(18)) << 0;

        // These tickets have no lines at all, so the station comes from the ticket's own list and
        // the time from the ticket.
        QList<KdsTicketHistory> many;
        for (int i = 1; i <= 10; ++i)
            many << ticket(QString::number(i), at(10, i), i * 3, 20, "DINE_IN", {"bar"});
        // Raises the ticket count to 11 but leaves the average, the percentile and the late count
        // to the ten that finished.
        many << ticket("open", at(11, 0), std::nullopt, 20, "DINE_IN", {"bar"});
        // 3, 6, ..., 30: average 16.5 min, p90 the 9th = 27 min, late: 21, 24, 27, 30.
        QTest::newRow("ten finished and one open") << many << "bar" << 11 << std::optional(minutes(16.5))
                                                   << std::optional(minutes(27)) << 4;
    }
    void stations()
    {
        QFETCH(QList<KdsTicketHistory>, tickets);
        QFETCH(QString, station);
        QFETCH(int, count);
        QFETCH(std::optional<qint64>, average);
        QFETCH(std::optional<qint64>, p90);
        QFETCH(int, lateCount);
        const QList<KdsGroupFigures> figures = kdsStationFigures(tickets);
        // Found by key, so this test makes no claim about the order of the stations.
        const auto it = std::find_if(figures.cbegin(), figures.cend(),
                                     [&](const KdsGroupFigures &g) { return g.key == station; });
        // Must come before it is dereferenced; a failed QVERIFY leaves the function.
        QVERIFY(it != figures.cend());
        QCOMPARE(it->stats.tickets, count);
        QCOMPARE(it->stats.averageMs, average);
        QCOMPARE(it->stats.p90Ms, p90);
        QCOMPARE(it->stats.late, lateCount);
    }

    void modesInServiceOrderWithLateShare()
    {
        // Listed out of service order on purpose of the check below, with one mode that is not
        // among the usual three.
        const QList<KdsTicketHistory> tickets{
            ticket("d1", at(12, 0), 50, 40, "DELIVERY"), ticket("t1", at(12, 0), 10, 15, "TAKEAWAY"),
            ticket("i1", at(12, 0), 25, 20, "DINE_IN"),  ticket("i2", at(12, 0), 15, 20, "DINE_IN"),
            ticket("i3", at(12, 0), 21, 20, "DINE_IN"),  ticket("i4", at(12, 0), std::nullopt, 20, "DINE_IN"),
            ticket("x1", at(12, 0), 5, 20, "CATERING"),
        };
        const QList<KdsGroupFigures> modes = kdsServiceModeFigures(tickets);
        QStringList keys;
        for (const KdsGroupFigures &g : modes)
            keys << g.key;
        // Delivery came first in the input but is third here, and the unfamiliar mode goes last
        // instead of being dropped.
        QCOMPARE(keys, (QStringList{"DINE_IN", "TAKEAWAY", "DELIVERY", "CATERING"}));
        QCOMPARE(modes[0].stats.tickets, 4);
        QCOMPARE(modes[0].stats.finished, 3);
        QCOMPARE(modes[0].stats.late, 2);
        // i1 (25) and i3 (21) are over 20 and i2 (15) is not. The share is of the three finished
        // tickets, not of all four.
        QCOMPARE(modes[0].stats.lateShare(), std::optional(2.0 / 3));
        // Each ticket is judged by its own target: 50 minutes against 40 for the delivery, 10
        // against 15 for the takeaway.
        QCOMPARE(modes[2].stats.lateShare(), std::optional(1.0));
        QCOMPARE(modes[1].stats.lateShare(), std::optional(0.0));
        // Nothing finished: no share rather than 0 %.
        QCOMPARE(kdsServiceModeFigures({ticket("o", at(12, 0), std::nullopt)}).first().stats.lateShare(),
                 std::optional<double>());
    }

    void slowestDishes()
    {
        const qint64 fired = at(12, 0);
        QList<KdsTicketHistory> tickets;
        // Twelve dishes, dish N ready after N minutes, each on a 20-minute ticket.
        for (int n = 1; n <= 12; ++n) {
            // Padded to two digits, so n = 4 gives dish04.
            const QString name = QStringLiteral("dish%1").arg(n, 2, 10, QLatin1Char('0'));
            tickets << withLines(ticket(name, fired, n, 20), {line(name, {"hot"}, fired + minutes(n))});
        }
        // Plov twice: 30 and 10 minutes, fired with the ticket and as a late addition.
        KdsTicketHistory plov = ticket("plov", fired, 30, 20);
        // The first line has no fire time and counts from the ticket's, 30 minutes. The second was
        // added at 12:20 and ready at 12:30, so it took 10.
        plov.lines = {line("plov", {"hot"}, fired + minutes(30)),
                      line("plov", {"hot"}, fired + minutes(30), fired + minutes(20))};
        // The fixture gives both lines the same id, as they share a product; they have to be told
        // apart.
        plov.lines[1].lineId = "plov-2";
        tickets << plov;
        // Never ready, or on a cancelled ticket: not timed.
        KdsTicketHistory cancelled = ticket("void", fired, 90, 20);
        cancelled.cancelledAt = fired + minutes(1);
        // At 90 minutes the caviar would head the list if cancelled tickets were timed.
        cancelled.lines = {line("caviar", {"cold"}, fired + minutes(90))};
        tickets << cancelled << withLines(ticket("wait", fired, std::nullopt), {line("pie", {"hot"}, std::nullopt)});

        const QList<KdsDishFigures> dishes = kdsSlowestDishes(tickets);
        // Thirteen dishes have a time, the twelve numbered ones and plov; the list stops at ten.
        QCOMPARE(dishes.size(), 10);
        QCOMPARE(dishes[0].productName, "plov");
        QCOMPARE(dishes[0].lines, 2);
        QCOMPARE(dishes[0].averageMs, minutes(20)); // 30 from the ticket's fire, 10 from the line's own
        QCOMPARE(dishes[0].slowestMs, minutes(30));
        // Lateness is counted for each line: 30 minutes is over the target of 20, the 10 of the
        // late addition is not.
        QCOMPARE(dishes[0].late, 1);
        QCOMPARE(dishes[0].targetMinutes, 20);
        QCOMPARE(dishes[1].productName, "dish12");
        // After plov come dish12 down to dish04, nine dishes, so the three quickest fall off the
        // end.
        QCOMPARE(dishes[9].productName, "dish04");
        for (const KdsDishFigures &d : dishes)
            QVERIFY(d.productName != "caviar" && d.productName != "pie");
    }

    void stripFigures_data()
    {
        QTest::addColumn<QList<KdsTicketHistory>>("tickets");
        QTest::addColumn<int>("recent");
        QTest::addColumn<std::optional<qint64>>("average");
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("lateToday");

        // No tickets gives zero counts but an empty average.
        QTest::newRow("nothing") << QList<KdsTicketHistory>{} << 0 << std::optional<qint64>() << 0 << 0;
        // Now is 14:00. Ready 13:30 sharp is inside the window, 13:29:59 not.
        QTest::newRow("the 30-minute window")
            << QList<KdsTicketHistory>{ticket("a", at(13, 10), 20), ticket("b", at(13, 0), 29 + 59.0 / 60),
                                       ticket("c", at(13, 40), 10)}
            << 2 << std::optional(minutes(15)) << 3 << 1;
        // a took 45 minutes and b 21, both over 20. They were ready at 9:45 and 10:21, long before
        // the window, so there is no recent average, yet both count for the day.
        QTest::newRow("late today, whenever finished")
            << QList<KdsTicketHistory>{ticket("a", at(9, 0), 45), ticket("b", at(10, 0), 21),
                                       ticket("c", at(11, 0), std::nullopt)}
            << 0 << std::optional<qint64>() << 2 << 2;
        // Fired before midnight, ready after: in the window, not today's.
        QTest::newRow("yesterday's ticket finishing now")
            << QList<KdsTicketHistory>{ticket("n", at(23, 50, 0, kDay.addDays(-1)), 14 * 60 + 5)} << 1
            << std::optional(minutes(14 * 60 + 5)) << 0 << 0;
    }
    void stripFigures()
    {
        QFETCH(QList<KdsTicketHistory>, tickets);
        QFETCH(int, recent);
        QFETCH(std::optional<qint64>, average);
        QFETCH(int, today);
        QFETCH(int, lateToday);
        // In the window row a and c average (20 + 10) / 2 = 15 minutes, while b, ready at
        // 13:29:59, still counts as finished and late today. The ticket fired at 23:50 is ready
        // 845 minutes later, at 13:55: recent by its finish, but yesterday's by its fire.
        const KdsStripFigures f = kdsStripFigures(tickets, at(14, 0));
        QCOMPARE(f.finishedRecently, recent);
        QCOMPARE(f.recentAverageMs, average);
        QCOMPARE(f.finishedToday, today);
        QCOMPARE(f.lateToday, lateToday);
    }

    void reportComparesTheRightDays()
    {
        // All four tickets are on the same station, and the one from six days ago falls on none of
        // the three days compared.
        const QList<KdsTicketHistory> tickets{
            ticket("today", at(12, 0), 10), ticket("yesterday", at(12, 0, 0, kDay.addDays(-1)), 20),
            ticket("week", at(19, 0, 0, kDay.addDays(-7)), 30, 25), ticket("six days", at(12, 0, 0, kDay.addDays(-6)), 5)};
        const KdsServiceReport report = kdsServiceReport(tickets, kDay);
        QCOMPARE(report.today.total.tickets, 1);
        QCOMPARE(report.yesterday.date, kDay.addDays(-1));
        QCOMPARE(report.yesterday.total.averageMs, std::optional(minutes(20)));
        // A single day exactly seven days back, the same weekday, and not the whole week up to
        // today.
        QCOMPARE(report.lastWeek.date, kDay.addDays(-7));
        QCOMPARE(report.lastWeek.hours[19].tickets, 1);
        // The day's target comes from its own ticket, which was given 25 instead of the fixture's
        // usual 20.
        QCOMPARE(report.lastWeek.targetMinutes, std::optional(25));
        // Counting every day handed in would also give one station, but with four tickets; the
        // next check rules that out.
        QCOMPARE(report.stations.size(), 1);
        QCOMPARE(report.stations.first().stats.tickets, 1); // today's only
    }
};

QTEST_GUILESS_MAIN(TstHistoryFigures)
#include "tst_history_figures.moc"
