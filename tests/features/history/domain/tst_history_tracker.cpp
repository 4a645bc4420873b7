// What the tracker makes of one board after another: which events each
// published board gives, only this screen's lines counting.
#include "features/history/domain/KdsTicketTracker.h"

#include <QTest>

namespace {

// Built in the machine's own time zone. The checks compare against toMSecsSinceEpoch of this same
// value, so the zone the test runs in makes no difference.
const QDateTime kFired(QDate(2026, 3, 14), QTime(11, 0));

// A board in short: "o1=PC;o2=R!" is o1 with a pending and a cooking line
// of ours, o2 with a ready one and stopped. Lower-case letters are another
// station's lines; "x" marks a cancelled ticket.
QList<OrderEntity> board(const QString &text)
{
    QList<OrderEntity> orders;
    // Skipping empty parts makes "" a board with no tickets, which is how a row says that all of
    // them left.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList idAndLines = part.split(QLatin1Char('='));
        OrderEntity o;
        o.id = idAndLines[0];
        o.orderNumber = 7;
        o.firedAt = kFired;
        // Counts only the letters that make lines, so the flags take no number: in "o1=C!x" the
        // one line is o1-0. A letter at the same place on the next board gets the same id, and
        // that is how a row moves one line from status to status.
        int n = 0;
        for (const QChar c : idAndLines.value(1)) {
            if (c == QLatin1Char('!')) {
                o.stop = true;
                continue;
            }
            // Has to come before the line is built, or the lower-case "x" would become a pending
            // line of another station.
            if (c == QLatin1Char('x')) {
                o.status = OrderStatus::cancelled;
                continue;
            }
            OrderItemEntity line;
            line.id = QStringLiteral("%1-%2").arg(o.id).arg(n++);
            line.productName = QStringLiteral("Dish");
            line.quantity = 1;
            line.kdsGroupIds = {QStringLiteral("hot")};
            line.routing = c.isLower() ? KdsRouting::other : KdsRouting::mine;
            const QChar u = c.toUpper();
            // The letter's case has already given the routing, so "r" and "R" are both ready here.
            // A letter other than C or R means pending, which is why P needs no check of its own.
            line.status = u == QLatin1Char('C') ? KitchenItemStatus::cooking
                : u == QLatin1Char('R')         ? KitchenItemStatus::ready
                                                : KitchenItemStatus::pending;
            o.items.append(line);
        }
        orders.append(o);
    }
    return orders;
}

// Joins the events in the order they came, so a row checks their order as well as their content.
// An event with a line id shows that id, others show the ticket's, and a detail follows a colon:
// "line_back o1-0:COOKING". No events give "", the expected text for a board that changes nothing.
QString describe(const QList<KdsHistoryEvent> &events)
{
    QStringList out;
    for (const KdsHistoryEvent &e : events) {
        QString text = kdsHistoryEventName(e.kind) + QLatin1Char(' ') + (e.lineId.isEmpty() ? e.orderId : e.lineId);
        if (!e.detail.isEmpty())
            text += QLatin1Char(':') + e.detail;
        out << text;
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

class TstHistoryTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row needs one expected text for each board, as the test reads both lists by the same
    // index. The first board is compared with nothing known before, so it always opens with
    // "seen".
    void eventsOfEachBoard_data()
    {
        QTest::addColumn<QStringList>("boards");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("started, then ready")
            << QStringList{"o1=P", "o1=C", "o1=R"}
            << QStringList{"seen o1", "line_started o1-0", "line_ready o1-0, ready o1"};
        // The ticket's own ready comes only with the last of our lines: "RP" gives just the line's
        // event, "RR" gives both.
        QTest::newRow("pending straight to ready, one line at a time")
            << QStringList{"o1=PP", "o1=RP", "o1=RR"}
            << QStringList{"seen o1", "line_ready o1-0", "line_ready o1-1, ready o1"};
        QTest::newRow("met ready: no time to tell")
            << QStringList{"o1=R", "o1=R"} << QStringList{"seen o1", ""};
        // Ready to cooking undoes the line and the ticket together. Cooking to pending then moves
        // only the line back, because the ticket was no longer ready.
        QTest::newRow("the cook steps a line back")
            << QStringList{"o1=C", "o1=R", "o1=C", "o1=P"}
            << QStringList{"seen o1", "line_ready o1-0, ready o1", "line_back o1-0:COOKING, back o1",
                           "line_back o1-0:PENDING"};
        // The same step from ready to cooking as in the row above, but "~" sends it as a rollback,
        // so both events carry "rollback" and the line's detail no longer names its new status.
        QTest::newRow("a refused action put back is no step back")
            << QStringList{"o1=C", "o1=R", "~o1=C"}
            << QStringList{"seen o1", "line_ready o1-0, ready o1", "line_back o1-0:rollback, back o1:rollback"};
        // Our line alone makes the ticket ready on the third board. The other station's line going
        // from r to p afterwards does not take that back.
        QTest::newRow("another station's lines never count")
            << QStringList{"o1=Cp", "o1=Cr", "o1=Rr", "o1=Rp"}
            << QStringList{"seen o1", "", "line_ready o1-0, ready o1", ""};
        // The added line has no earlier status, so it gives no line event. Only the ticket steps
        // back, since not all of our lines are ready any more.
        QTest::newRow("a late addition makes it unready until done")
            << QStringList{"o1=R", "o1=RP", "o1=RC", "o1=RR"}
            << QStringList{"seen o1", "back o1", "line_started o1-1", "line_ready o1-1, ready o1"};
        // The stop flag is still set on the third board but "stopped" is not given again: a flag
        // is reported when it turns on, not for as long as it holds.
        QTest::newRow("stopped, then cancelled")
            << QStringList{"o1=C", "o1=C!", "o1=C!x"} << QStringList{"seen o1", "stopped o1", "cancelled o1"};
        QTest::newRow("met stopped and cancelled")
            << QStringList{"o1=P!x"} << QStringList{"seen o1, stopped o1, cancelled o1"};
        // Events of tickets still present come first. Those that left follow in the order of the
        // board before, so o1 is named ahead of o3.
        QTest::newRow("one leaves, one moves on, in board order")
            << QStringList{"o2=P;o1=P;o3=P", "o2=C"}
            << QStringList{"seen o2, seen o1, seen o3", "line_started o2-0, left o1, left o3"};
        QTest::newRow("left and back is seen again")
            << QStringList{"o1=R", "", "o1=R"} << QStringList{"seen o1", "left o1", "seen o1"};
    }
    void eventsOfEachBoard()
    {
        QFETCH(QStringList, boards);
        QFETCH(QStringList, expected);
        // Events come from comparing a board with those observed earlier, so every row starts with
        // a fresh tracker and its boards must be fed in order.
        KdsTicketTracker tracker;
        for (qsizetype i = 0; i < boards.size(); ++i) {
            QString text = boards[i];
            const bool rollback = text.startsWith(QLatin1Char('~'));
            // The mark has to go before the text is parsed, or the id would read "~o1" and the
            // tracker would see a new ticket arrive and o1 leave.
            if (rollback)
                text.remove(0, 1);
            const auto events = tracker.observe(board(text), {.now = 1000 + i, .targets = {},
                                                              .stations = {"hot"}, .rollback = rollback});
            QCOMPARE(describe(events), expected[i]);
            for (const KdsHistoryEvent &e : events) {
                QCOMPARE(e.at, 1000 + i);
                // Holds for "left" too, whose ticket is not on the board being observed, so the
                // tracker must have kept the fire time itself.
                QCOMPARE(e.firedAt, kFired.toMSecsSinceEpoch());
            }
        }
    }

    void seenCarriesTheTicket()
    {
        KdsTicketTracker tracker;
        QList<OrderEntity> orders = board("o1=PP");
        orders[0].orderType = OrderType::delivery;
        orders[0].source = OrderSource::telegram;
        // The two lines' groups are joined for the ticket and cut down to the screen's stations:
        // cold and pastry drop out, hot and grill stay.
        orders[0].items[0].kdsGroupIds = {"cold", "hot", "pastry"};
        orders[0].items[1].kdsGroupIds = {"grill"};
        KdsTargetsDto targets;
        targets.delivery = 45;
        const auto events = tracker.observe(orders, {.now = 5, .targets = targets, .stations = {"hot", "grill"}});
        QCOMPARE(events.size(), 1);
        const KdsHistoryEvent &seen = events[0];
        QCOMPARE(seen.orderNumber, 7);
        QCOMPARE(seen.serviceMode, "DELIVERY");
        QCOMPARE(seen.channel, "TELEGRAM");
        QCOMPARE(seen.targetMinutes, 45);
        // Only the stations this screen shows, sorted.
        QCOMPARE(seen.stations, (QStringList{"grill", "hot"}));
        QCOMPARE(seen.at, 5);
    }

    void stationsThatGrowAreSeenAgain()
    {
        KdsTicketTracker tracker;
        QList<OrderEntity> orders = board("o1=P");
        (void)tracker.observe(orders, {.now = 1, .targets = {}, .stations = {"hot", "cold"}});
        // A copy of the first line stays ours and pending, so it causes no line event. What
        // changes for the ticket is its stations, from hot to cold and hot, and that alone brings
        // the second "seen".
        OrderItemEntity added = orders[0].items[0];
        added.id = "o1-9";
        added.kdsGroupIds = {"cold"};
        orders[0].items.append(added);
        const auto events = tracker.observe(orders, {.now = 2, .targets = {}, .stations = {"hot", "cold"}});
        QCOMPARE(describe(events), "seen o1");
        QCOMPARE(events[0].stations, (QStringList{"cold", "hot"}));
    }

    void aTicketKeepsItsKeyWhileAway()
    {
        KdsTicketTracker tracker;
        (void)tracker.observe(board("o1=R"), {.now = 1});
        (void)tracker.observe({}, {.now = 2});
        QCOMPARE(tracker.firedAtOf("o1"), std::optional(kFired.toMSecsSinceEpoch()));
        QVERIFY(!tracker.isOnBoard("o1"));
        // Back with a fire time the server now reports differently: still the same ticket.
        QList<OrderEntity> back = board("o1=R");
        // The fire time first met goes on identifying the ticket, so events from before and after
        // the gap belong together even though the server's value moved by 90 seconds.
        back[0].firedAt = kFired.addSecs(90);
        const auto events = tracker.observe(back, {.now = 3});
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].firedAt, kFired.toMSecsSinceEpoch());
        QCOMPARE(tracker.firedAtOf("nobody"), std::optional<qint64>());
    }

    void forgetsTheLongGone()
    {
        KdsTicketTracker tracker;
        // Each board holds one ticket, so every new one sends the previous one off. The empty
        // board after the loop sends off the last, which makes kRememberLeft + 1 departed tickets,
        // one more than is kept, and t0, the first to go, is forgotten.
        for (int i = 0; i < KdsTicketTracker::kRememberLeft + 1; ++i) {
            (void)tracker.observe(board(QStringLiteral("t%1=P").arg(i)), {.now = i});
        }
        (void)tracker.observe({}, {.now = 0});
        QVERIFY(!tracker.firedAtOf("t0").has_value());
        QVERIFY(tracker.firedAtOf("t1").has_value());
    }

    void weighedLinesCarryTheirWeight()
    {
        KdsTicketTracker tracker;
        QList<OrderEntity> orders = board("o1=P");
        // The line's quantity is still 1 from board(), so the 1.25 checked below can only come
        // from amount. Its fire time is set a minute after the ticket's to tell the two apart in
        // the event.
        orders[0].items[0].unit = "kg";
        orders[0].items[0].amount = 1.25;
        orders[0].items[0].firedAt = kFired.addSecs(60);
        (void)tracker.observe(orders, {.now = 1});
        orders[0].items[0].status = KitchenItemStatus::cooking;
        const auto events = tracker.observe(orders, {.now = 2});
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].quantity, 1.25);
        QCOMPARE(events[0].lineFiredAt, std::optional(kFired.addSecs(60).toMSecsSinceEpoch()));
    }
};

QTEST_GUILESS_MAIN(TstHistoryTracker)
#include "tst_history_tracker.moc"
