// What the store announces when a bump or serve goes through, and how the
// list of recent bumps recalls a ticket, over hand-answered server calls.
#include "BoardFixture.h"

#include "features/kds/presentation/store/KdsBumpHistory.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QSignalSpy>

using namespace BoardData;

// QTest::addColumn and QFETCH go through Qt's metatype system, so the type has to be known to it
// before the data tables can carry whole tickets.
Q_DECLARE_METATYPE(KdsOrderDto)

namespace {

// A ticket of this station whose one line is in lineStatus.
KdsOrderDto ticket(const QString &id, const QString &status, const QString &lineStatus, bool paid = false)
{
    // The line id is built from the ticket id, so ticket "A" has the line "A-1" and several
    // tickets on one board never share a line id.
    KdsOrderDto o = order(id, status, {line(id + QStringLiteral("-1"), lineStatus)}, 50);
    o.paid = paid;
    return o;
}

} // namespace

class TestKdsBoardUndo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bumpIsAnnouncedOnceTaken_data();
    void bumpIsAnnouncedOnceTaken();
    void refusedBumpIsNotAnnounced();
    void listKeepsOneEntryPerTicketNewestFirst();
    void recallSendsEarlierStatusAndLeavesTheList();
    void refusedRecallKeepsEntryAndBoard();
    void recallHonoursRecallableStatuses_data();
    void recallHonoursRecallableStatuses();
};

void TestKdsBoardUndo::bumpIsAnnouncedOnceTaken_data()
{
    QTest::addColumn<KdsOrderDto>("before");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("recallTarget");

    // In each row the recall target is the stage the ticket was bumped from, while outcome is the
    // stage it went to. A new ticket goes to cooking but is recalled to confirmed, not to new.
    QTest::newRow("new: to cooking") << ticket("A", "NEW", "PENDING") << "bumpOrder"
                                     << int(KdsBumpOutcome::cooking) << "confirmed";
    QTest::newRow("cooking: to ready") << ticket("A", "IN_PROGRESS", "COOKING") << "bumpOrder"
                                       << int(KdsBumpOutcome::ready) << "preparing";
    QTest::newRow("ready: off the board") << ticket("A", "READY", "READY") << "bumpOrder"
                                          << int(KdsBumpOutcome::served) << "ready";
    // Served from cooking with every line done: it comes back ready, not
    // with its lines sent back to the stove.
    QTest::newRow("paid and complete: served") << ticket("A", "IN_PROGRESS", "READY", true) << "serveOrder"
                                               << int(KdsBumpOutcome::served) << "ready";
}

void TestKdsBoardUndo::bumpIsAnnouncedOnceTaken()
{
    QFETCH(KdsOrderDto, before);
    QFETCH(QString, call);
    QFETCH(int, outcome);
    QFETCH(QString, recallTarget);

    BoardFixture f;
    f.start(feed({before}));
    // The history hears of bumps through the notifier, so it must exist before the bump. Built
    // without settings, it holds back none of the recalls in the table.
    KdsBumpHistory history(*f.notifier, nullptr);
    QSignalSpy recorded(&history, &KdsBumpHistory::recorded);
    // Moves the fake time on after the board has loaded, so a record stamped with the load time
    // would fail the check on at.
    f.scheduler.advance(1'500);

    (void)f.notifier->bumpOrder(QStringLiteral("A"));
    QCOMPARE(f.api.callNames().last(), call);
    QCOMPARE(recorded.size(), 0); // not before the server took it
    // The fake API keeps open answers apart by result type: serveOrder waits in voidAnswers, a
    // plain bump in orderAnswers. The call under test stays open unless the matching list is used.
    if (call == QLatin1String("serveOrder"))
        f.api.voidAnswers.last().complete();
    else
        f.api.orderAnswers.last().complete(KdsOrderDto{});
    // Lets the answer travel through the notifier to the history before the checks read it.
    f.settle();

    QCOMPARE(recorded.size(), 1);
    // value(0) gives a default record when the list is empty, so a missing entry shows as a failed
    // comparison instead of an access out of range.
    const KdsBumpRecord record = history.records().value(0);
    QCOMPARE(record.orderId, QStringLiteral("A"));
    QCOMPARE(record.orderNumber, 150);
    QCOMPARE(int(record.outcome), outcome);
    QCOMPARE(record.at, f.scheduler.now());

    (void)history.recall(QStringLiteral("A"));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("recallOrder"));
    // The recall carries the ticket id, the group ids joined by a comma and the status to go back
    // to, in that order.
    QCOMPARE(f.api.calls.last().args, (QStringList{"A", "hot,cold", recallTarget}));
}

void TestKdsBoardUndo::refusedBumpIsNotAnnounced()
{
    BoardFixture f;
    f.start(feed({ticket("A", "IN_PROGRESS", "COOKING")}));
    KdsBumpHistory history(*f.notifier, nullptr);
    (void)f.notifier->bumpOrder(QStringLiteral("A"));
    // The entry is made on the server's acceptance, so a failed answer must leave the list as
    // empty as it was before the tap.
    f.api.orderAnswers.last().fail(KdsApiFailure(QStringLiteral("Bump muvaffaqiyatsiz")));
    f.settle();
    QVERIFY(history.records().isEmpty());
}

void TestKdsBoardUndo::listKeepsOneEntryPerTicketNewestFirst()
{
    BoardFixture f;
    QList<KdsOrderDto> orders;
    // Two tickets more than fit, T0 to T21 for a capacity of 20. T0 and T1 fall off the old end,
    // which leaves T21 first and T2 last. The ids checked below are written out, so they change
    // with kCapacity.
    for (int i = 0; i < KdsBumpHistory::kCapacity + 2; ++i)
        orders.append(ticket(QStringLiteral("T%1").arg(i), "NEW", "PENDING"));
    f.start(feed(orders));
    KdsBumpHistory history(*f.notifier, nullptr);
    // Each bump is answered and settled before the next one, so last() is the answer of the ticket
    // just bumped and the list order is the order of the calls.
    const auto bump = [&](const QString &id) {
        (void)f.notifier->bumpOrder(id);
        f.api.orderAnswers.last().complete(KdsOrderDto{});
        f.settle();
    };
    for (const KdsOrderDto &o : orders)
        bump(o.id);
    QCOMPARE(history.records().size(), KdsBumpHistory::kCapacity);
    QCOMPARE(history.records().first().orderId, QStringLiteral("T21"));
    QCOMPARE(history.records().last().orderId, QStringLiteral("T2"));

    // Bumped again (now cooking, to ready): one entry, on top, recalling to cooking.
    f.answerFeed(feed({ticket("T5", "IN_PROGRESS", "COOKING")}));
    bump(QStringLiteral("T5"));
    // T5 was still among T2 to T21, so its new entry takes the place of the old one and pushes
    // nobody out.
    QCOMPARE(history.records().size(), KdsBumpHistory::kCapacity);
    QCOMPARE(history.records().first().orderId, QStringLiteral("T5"));
    QCOMPARE(history.records().first().before, OrderStatus::cooking);
    // The size alone would not show a duplicate: with T5 listed twice and T2 pushed out it would
    // still be 20. Hence the count by id.
    int t5 = 0;
    for (const KdsBumpRecord &r : history.records())
        t5 += r.orderId == QLatin1String("T5");
    QCOMPARE(t5, 1);
}

void TestKdsBoardUndo::recallSendsEarlierStatusAndLeavesTheList()
{
    BoardFixture f;
    f.start(feed({ticket("A", "READY", "READY"), ticket("B", "NEW", "PENDING")}));
    KdsBumpHistory history(*f.notifier, nullptr);
    (void)f.notifier->bumpOrder(QStringLiteral("A"));
    f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();
    // The feed no longer has A, so the recall below has only the history to tell it where the
    // ticket came from.
    f.answerFeed(feed({ticket("B", "NEW", "PENDING")}));
    QVERIFY(!f.order("A"));

    auto recalled = history.recall(QStringLiteral("A"));
    QVERIFY(history.isRecalling(QStringLiteral("A")));
    // A second tap while the first is out sends nothing more.
    (void)history.recall(QStringLiteral("A"));
    QCOMPARE(f.api.count("recallOrder"), 1);
    // Counted before the recall is answered, so the refresh that follows success can be told from
    // the feeds asked for earlier.
    const int feeds = f.api.count("listActiveOrders");
    f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();
    QCOMPARE(f.api.count("listActiveOrders"), feeds + 1); // the ticket comes back with a refresh
    f.answerFeed(feed({ticket("A", "READY", "READY"), ticket("B", "NEW", "PENDING")}));
    // isFinished comes first, so that the result is read only from a finished future.
    QVERIFY(recalled.isFinished() && recalled.result());
    QVERIFY(f.order("A"));
    QVERIFY(!history.find(QStringLiteral("A")));
    QVERIFY(!history.isRecalling(QStringLiteral("A")));
}

void TestKdsBoardUndo::refusedRecallKeepsEntryAndBoard()
{
    BoardFixture f;
    f.start(feed({ticket("A", "IN_PROGRESS", "COOKING")}));
    KdsBumpHistory history(*f.notifier, nullptr);
    (void)f.notifier->bumpOrder(QStringLiteral("A"));
    f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();
    f.answerFeed(feed({ticket("A", "READY", "READY")}));
    // A copy taken just before the recall. The board must equal it afterwards, so a refused recall
    // leaves no early change behind.
    const QList<OrderEntity> board = f.state().orders;

    auto recalled = history.recall(QStringLiteral("A"));
    f.api.orderAnswers.last().fail(KdsApiFailure(QStringLiteral("Buyurtma kassada bekor qilingan")));
    f.settle();
    QVERIFY(recalled.isFinished() && !recalled.result());
    QVERIFY(f.state().orders == board);
    QCOMPARE(f.notifier->errorMessageText(), QStringLiteral("Buyurtma kassada bekor qilingan"));
    // The entry stays and is no longer marked as being recalled, so the same ticket can be
    // recalled again.
    QVERIFY(history.find(QStringLiteral("A")));
    QVERIFY(!history.isRecalling(QStringLiteral("A")));
}

void TestKdsBoardUndo::recallHonoursRecallableStatuses_data()
{
    // Wire statuses parted by commas. They name the stage a ticket may be recalled from, not the
    // one it goes back to, and an empty cell allows none.
    QTest::addColumn<QString>("recallable");
    QTest::addColumn<KdsOrderDto>("before");
    QTest::addColumn<bool>("sent");

    // A ticket started is recalled from cooking; one finished or served, from ready.
    QTest::newRow("started, cooking allowed") << "COOKING" << ticket("A", "NEW", "PENDING") << true;
    QTest::newRow("started, only ready allowed") << "READY" << ticket("A", "NEW", "PENDING") << false;
    QTest::newRow("finished, only ready allowed") << "READY" << ticket("A", "IN_PROGRESS", "COOKING") << true;
    QTest::newRow("served, only cooking allowed") << "COOKING" << ticket("A", "READY", "READY") << false;
    QTest::newRow("served, nothing allowed") << "" << ticket("A", "READY", "READY") << false;
}

void TestKdsBoardUndo::recallHonoursRecallableStatuses()
{
    QFETCH(QString, recallable);
    QFETCH(KdsOrderDto, before);
    QFETCH(bool, sent);

    BoardFixture f;
    // The history only borrows the settings, so they are declared first and outlive it.
    KdsBoardSettingsNotifier settings(*f.store);
    OrderedSet<KitchenItemStatus> allowed;
    // Without SkipEmptyParts an empty cell would split into one empty word, and the set would get
    // an entry instead of staying empty.
    for (const QString &w : recallable.split(QLatin1Char(','), Qt::SkipEmptyParts))
        allowed.insert(kitchenItemStatusFromWire(w));
    (void)settings.update(settings.settings().copyWith({.recallableStatuses = allowed}));
    f.start(feed({before}));
    KdsBumpHistory history(*f.notifier, borrowHolder(settings));
    (void)f.notifier->bumpOrder(QStringLiteral("A"));
    if (f.api.callNames().last() == QLatin1String("serveOrder"))
        f.api.voidAnswers.last().complete();
    else
        f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();

    // canRecall and recall must agree: where the first says no, the second sends nothing, so the
    // count stays 0.
    QCOMPARE(history.canRecall(history.records().value(0)), sent);
    (void)history.recall(QStringLiteral("A"));
    QCOMPARE(f.api.count("recallOrder"), sent ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestKdsBoardUndo)
#include "tst_kds_board_undo.moc"
