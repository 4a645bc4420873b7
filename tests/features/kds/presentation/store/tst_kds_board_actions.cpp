#include "BoardFixture.h"

#include "core/l10n/AppLocalizations.h"

#include <QSignalSpy>

using namespace BoardData;

// The cooks' actions: optimistic change, server call, follow-up refresh, and
// the rollback to the snapshot with one message.
class TestKdsBoardActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineChangeIsOptimisticThenTakesServerLine_data();
    void lineChangeIsOptimisticThenTakesServerLine();
    void lineChangeThatSendsNothing_data();
    void lineChangeThatSendsNothing();
    void failedLineChangeRestoresSnapshot();
    void rollbackUndoesARefreshInBetween();
    void bumpByTicketState_data();
    void bumpByTicketState();
    void changeOrderStatusSendsTargetText_data();
    void changeOrderStatusSendsTargetText();
    void serveLeavesTheBoardWithoutRefresh();
    void idThatFollowsTheBoardIsTakenAsItWas();
    void acknowledgeStopOrderOfCallsAndRollback();
    void bulkChangeIsNotOptimistic();
    void failedBulkChangeSkipsTheRefresh();
};

namespace {

KdsFeedDto kitchen()
{
    return feed({order(QStringLiteral("o1"), QStringLiteral("IN_PROGRESS"),
                       {line(QStringLiteral("a")), line(QStringLiteral("b"), QStringLiteral("COOKING")),
                        line(QStringLiteral("x"), QStringLiteral("PENDING"), QStringLiteral("other"),
                             {QStringLiteral("bar")})},
                       1),
                 order(QStringLiteral("o2"), QStringLiteral("NEW"), {line(QStringLiteral("c"))}, 2)});
}

} // namespace

void TestKdsBoardActions::lineChangeIsOptimisticThenTakesServerLine_data()
{
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<int>("expected");
    QTest::newRow("answer carries the line") << true << "READY" << int(KitchenItemStatus::ready);
    QTest::newRow("answered status only, server decided otherwise") << false << "READY"
                                                                     << int(KitchenItemStatus::ready);
    QTest::newRow("answered as requested") << false << "COOKING" << int(KitchenItemStatus::cooking);
}

void TestKdsBoardActions::lineChangeIsOptimisticThenTakesServerLine()
{
    QFETCH(bool, withItem);
    QFETCH(QString, answered);
    QFETCH(int, expected);
    BoardFixture f;
    f.start(kitchen());
    auto done = f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::cooking, 1);
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::cooking);
    QVERIFY(f.state().busyItemIds.contains(QStringLiteral("a")));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("updateItemStatus"));
    QCOMPARE(f.api.calls.last().args,
             (QStringList{"o1", "a", "COOKING", "1", "cook-1"}));

    KdsItemStatusResultDto result;
    result.itemStatus = answered;
    if (withItem) {
        KdsOrderItemDto server = line(QStringLiteral("a"), answered);
        server.productName = QStringLiteral("Server name");
        result.item = server;
    }
    const int feedsBefore = int(f.api.feeds.size());
    f.api.itemAnswers.last().complete(result);
    f.settle();
    QCOMPARE(int(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a"))), expected);
    QCOMPARE(f.order(QStringLiteral("o1"))->findItem(QStringLiteral("a"))->productName,
             withItem ? QStringLiteral("Server name") : QStringLiteral("Dish a"));
    QVERIFY(!f.state().busyItemIds.contains(QStringLiteral("a")));
    QCOMPARE(int(f.api.feeds.size()), feedsBefore + 1); // the silent follow-up refresh
    QVERIFY(!done.isFinished());
    f.answerFeed(kitchen());
    QVERIFY(done.isFinished());
}

void TestKdsBoardActions::lineChangeThatSendsNothing_data()
{
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("lineId");
    QTest::addColumn<int>("status");
    QTest::newRow("already in that status") << "o1" << "b" << int(KitchenItemStatus::cooking);
    QTest::newRow("line of another station") << "o1" << "x" << int(KitchenItemStatus::cooking);
    QTest::newRow("line not on the board") << "o1" << "zz" << int(KitchenItemStatus::ready);
    QTest::newRow("ticket not on the board") << "o9" << "a" << int(KitchenItemStatus::ready);
}

void TestKdsBoardActions::lineChangeThatSendsNothing()
{
    QFETCH(QString, orderId);
    QFETCH(QString, lineId);
    QFETCH(int, status);
    BoardFixture f;
    f.start(kitchen());
    const int calls = int(f.api.calls.size());
    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    auto done = f.notifier->setItemStatus(lineId, orderId, KitchenItemStatus(status));
    QVERIFY(done.isFinished());
    QCOMPARE(int(f.api.calls.size()), calls);
    QCOMPARE(changes.size(), 0);
}

void TestKdsBoardActions::failedLineChangeRestoresSnapshot()
{
    BoardFixture f;
    f.start(kitchen());
    const QList<OrderEntity> before = f.state().orders;
    auto done = f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::ready);
    const int feeds = int(f.api.feeds.size());
    f.api.itemAnswers.last().fail(KdsApiFailure(QStringLiteral("Item statusi yangilanmadi"), 409));
    f.settle();
    QVERIFY(done.isFinished());
    QVERIFY(f.state().orders == before);
    QVERIFY(f.state().busyItemIds.isEmpty());
    QCOMPARE(f.state().errorMessage, QStringLiteral("Item statusi yangilanmadi"));
    QCOMPARE(int(f.api.feeds.size()), feeds); // no refresh after a failure
}

void TestKdsBoardActions::rollbackUndoesARefreshInBetween()
{
    BoardFixture f;
    f.start(kitchen());
    const QList<OrderEntity> snapshot = f.state().orders;
    (void)f.notifier->changeOrderStatus(QStringLiteral("o2"), OrderStatus::cooking);
    QCOMPARE(f.order(QStringLiteral("o2"))->status, OrderStatus::cooking);
    // a poll lands with a third ticket before the server refuses the change
    f.scheduler.advance(5'000);
    KdsFeedDto later = kitchen();
    later.orders.append(order(QStringLiteral("o3"), QStringLiteral("NEW"), {line(QStringLiteral("d"))}, 3));
    f.answerFeed(later);
    QVERIFY(f.order(QStringLiteral("o3")));
    f.api.orderAnswers.last().fail(KdsApiFailure(QStringLiteral("Recall muvaffaqiyatsiz"), 400));
    f.settle();
    QVERIFY(f.state().orders == snapshot);
    QCOMPARE(f.state().errorMessage, QStringLiteral("Recall muvaffaqiyatsiz"));
}

void TestKdsBoardActions::bumpByTicketState_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<bool>("allReady");
    QTest::addColumn<QString>("call");          // empty: nothing sent
    QTest::addColumn<QString>("expectedStatus"); // "gone": left the board
    QTest::addColumn<QString>("mineLine");       // status of the station's open line afterwards
    QTest::newRow("new starts cooking") << "NEW" << false << false << false << "bumpOrder" << "cooking" << "pending";
    QTest::newRow("cooking is plated locally") << "IN_PROGRESS" << false << false << false << "bumpOrder"
                                               << "cooking" << "ready";
    QTest::newRow("ready leaves the board") << "READY" << false << false << false << "bumpOrder" << "gone" << "";
    QTest::newRow("cancelled does nothing") << "CANCELLED" << false << false << false << "" << "cancelled"
                                            << "pending";
    QTest::newRow("frozen, not paid: nothing") << "IN_PROGRESS" << true << false << true << "" << "cooking"
                                               << "ready";
    QTest::newRow("paid, not complete: nothing") << "IN_PROGRESS" << false << true << false << "" << "cooking"
                                                 << "pending";
    QTest::newRow("paid and complete: served") << "READY" << false << true << true << "serveOrder" << "gone" << "";
}

void TestKdsBoardActions::bumpByTicketState()
{
    QFETCH(QString, status);
    QFETCH(bool, frozen);
    QFETCH(bool, paid);
    QFETCH(bool, allReady);
    QFETCH(QString, call);
    QFETCH(QString, expectedStatus);
    QFETCH(QString, mineLine);
    BoardFixture f;
    KdsOrderDto o = order(QStringLiteral("o1"), status,
                          {line(QStringLiteral("m"), allReady ? QStringLiteral("READY") : QStringLiteral("PENDING")),
                           line(QStringLiteral("x"), QStringLiteral("PENDING"), QStringLiteral("other"))});
    o.frozen = frozen;
    o.paid = paid;
    f.start(feed({o}));
    const int calls = int(f.api.calls.size());
    (void)f.notifier->bumpOrder(QStringLiteral("o1"));
    if (call.isEmpty()) {
        QCOMPARE(int(f.api.calls.size()), calls);
    } else {
        QCOMPARE(f.api.calls.last().name, call);
        if (call == QLatin1String("bumpOrder"))
            QCOMPARE(f.api.calls.last().args, (QStringList{"o1", "hot,cold"}));
    }
    if (expectedStatus == QLatin1String("gone")) {
        QVERIFY(!f.order(QStringLiteral("o1")));
        return;
    }
    QCOMPARE(name(f.order(QStringLiteral("o1"))->status), expectedStatus);
    QCOMPARE(name(f.lineStatus(QStringLiteral("o1"), QStringLiteral("m"))), mineLine);
    // another station's line keeps its status
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("x")), KitchenItemStatus::pending);
}

void TestKdsBoardActions::changeOrderStatusSendsTargetText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("target");
    QTest::newRow("new") << int(OrderStatus::newOrder) << "confirmed";
    QTest::newRow("cooking") << int(OrderStatus::cooking) << "preparing";
    QTest::newRow("ready") << int(OrderStatus::ready) << "ready";
    QTest::newRow("cancelled") << int(OrderStatus::cancelled) << "cancelled";
}

void TestKdsBoardActions::changeOrderStatusSendsTargetText()
{
    QFETCH(int, status);
    QFETCH(QString, target);
    BoardFixture f;
    f.start(kitchen());
    if (OrderStatus(status) == OrderStatus::cancelled)
        (void)f.notifier->cancelOrder(QStringLiteral("o1"));
    else
        (void)f.notifier->changeOrderStatus(QStringLiteral("o1"), OrderStatus(status));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("recallOrder"));
    QCOMPARE(f.api.calls.last().args, (QStringList{"o1", "hot,cold", target}));
    const OrderEntity *o = f.order(QStringLiteral("o1"));
    if (OrderStatus(status) == OrderStatus::ready) {
        // plated locally: the ticket keeps its status, this station's lines are ready
        QCOMPARE(o->status, OrderStatus::cooking);
        QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::ready);
        QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("x")), KitchenItemStatus::pending);
    } else {
        QCOMPARE(int(o->status), status);
    }
    const int feeds = int(f.api.feeds.size());
    f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();
    QCOMPARE(int(f.api.feeds.size()), feeds + 1);
}

void TestKdsBoardActions::serveLeavesTheBoardWithoutRefresh()
{
    BoardFixture f;
    f.start(kitchen());
    auto done = f.notifier->serveOrder(QStringLiteral("o2"));
    QVERIFY(!f.order(QStringLiteral("o2")));
    const int feeds = int(f.api.feeds.size());
    f.api.voidAnswers.last().complete();
    f.settle();
    QVERIFY(done.isFinished());
    QCOMPARE(int(f.api.feeds.size()), feeds);
    // a ticket that is not on the board is not served
    const int calls = int(f.api.calls.size());
    QVERIFY(f.notifier->serveOrder(QStringLiteral("o2")).isFinished());
    QCOMPARE(int(f.api.calls.size()), calls);
}

void TestKdsBoardActions::idThatFollowsTheBoardIsTakenAsItWas()
{
    // A keyboard cursor passes its own field, which moves on to the next
    // ticket as soon as the bumped one leaves the board.
    BoardFixture f;
    f.start(feed({order(QStringLiteral("o1"), QStringLiteral("READY"), {line(QStringLiteral("m"), QStringLiteral("READY"))}),
                  order(QStringLiteral("o2"), QStringLiteral("READY"), {line(QStringLiteral("n"), QStringLiteral("READY"))})}));
    QString cursor = QStringLiteral("o1");
    QObject::connect(&*f.notifier, &KdsNotifier::stateChanged, [&] { cursor = QStringLiteral("o2"); });
    (void)f.notifier->bumpOrder(cursor);
    QCOMPARE(f.api.calls.last().name, QStringLiteral("bumpOrder"));
    QCOMPARE(f.api.calls.last().args.first(), QStringLiteral("o1"));
    QVERIFY(!f.order(QStringLiteral("o1")));
    QVERIFY(f.order(QStringLiteral("o2")));
}

void TestKdsBoardActions::acknowledgeStopOrderOfCallsAndRollback()
{
    BoardFixture f;
    KdsOrderDto stopped = order(QStringLiteral("s1"), QStringLiteral("IN_PROGRESS"), {line(QStringLiteral("a"))});
    stopped.stop = true;
    stopped.cancellations = {cancellation(QStringLiteral("c1")), cancellation(QStringLiteral("old"), true),
                             cancellation(QStringLiteral("c2"))};
    f.start(feed({stopped}));
    const QList<OrderEntity> snapshot = f.state().orders;
    const int firstCall = int(f.api.calls.size());
    auto done = f.notifier->acknowledgeStop(QStringLiteral("s1"));

    // one cancellation after the other, each with its own refresh
    QCOMPARE(f.api.calls.last().name, QStringLiteral("acknowledgeCancellation"));
    QCOMPARE(f.api.calls.last().args, (QStringList{"c1", "cook-1"}));
    QCOMPARE(f.order(QStringLiteral("s1"))->liveCancellations().size(), 1);
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    f.answerFeed(feed({stopped}));
    QCOMPARE(f.api.calls.last().args, (QStringList{"c2", "cook-1"}));
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    f.answerFeed(feed({stopped}));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("acknowledgeStop"));
    QVERIFY(!f.order(QStringLiteral("s1")));

    QStringList order;
    for (int i = firstCall; i < f.api.calls.size(); ++i)
        if (f.api.calls[i].name != QLatin1String("listActiveOrders"))
            order << f.api.calls[i].name + QLatin1Char(' ') + f.api.calls[i].args.first();
    QCOMPARE(order, (QStringList{"acknowledgeCancellation c1", "acknowledgeCancellation c2", "acknowledgeStop s1"}));

    f.api.voidAnswers.last().fail(KdsApiFailure(QStringLiteral("Bekor qilishni tasdiqlash muvaffaqiyatsiz"), 500));
    f.settle();
    QVERIFY(done.isFinished());
    // back as it was before the first acknowledgement, both cancellations live
    QVERIFY(f.state().orders == snapshot);
    QCOMPARE(f.order(QStringLiteral("s1"))->liveCancellations().size(), 2);
    QCOMPARE(f.state().errorMessage, QStringLiteral("Bekor qilishni tasdiqlash muvaffaqiyatsiz"));
}

void TestKdsBoardActions::bulkChangeIsNotOptimistic()
{
    BoardFixture f;
    f.start(kitchen());
    const QList<OrderEntity> before = f.state().orders;
    auto result = f.notifier->bulkChangeStatus({QStringLiteral("o1"), QStringLiteral("gone")}, OrderStatus::ready);
    QCOMPARE(f.api.calls.last().name, QStringLiteral("bulkUpdateStatus"));
    QCOMPARE(f.api.calls.last().args, (QStringList{"hot,cold", "o1,gone", "ready"}));
    QVERIFY(f.state().orders == before);
    BulkStatusResultDto answer;
    answer.results = {BulkStatusItemResultDto{true}, BulkStatusItemResultDto{false}};
    f.api.bulkAnswers.last().complete(answer);
    f.settle();
    QVERIFY(!result.isFinished()); // waits for the refresh that follows
    QVERIFY(f.state().orders == before);
    f.answerFeed(feed({}));
    QVERIFY(result.isFinished());
    QCOMPARE(result.result().results.size(), 2);
    QVERIFY(f.state().orders.isEmpty());
}

void TestKdsBoardActions::failedBulkChangeSkipsTheRefresh()
{
    BoardFixture f;
    f.start(kitchen());
    auto result = f.notifier->bulkChangeStatus({QStringLiteral("o1")}, OrderStatus::cancelled);
    QCOMPARE(f.api.calls.last().args.last(), QStringLiteral("cancelled"));
    const int feeds = int(f.api.feeds.size());
    f.api.bulkAnswers.last().fail(KdsApiFailure(QStringLiteral("Bulk yangilash muvaffaqiyatsiz"), 500));
    f.settle();
    QVERIFY(result.isFinished());
    QCOMPARE(TestSupport::failureOf<KdsApiFailure>(result)->message(), QStringLiteral("Bulk yangilash muvaffaqiyatsiz"));
    QCOMPARE(int(f.api.feeds.size()), feeds);
    QVERIFY(!f.state().errorMessage);
}

QTEST_GUILESS_MAIN(TestKdsBoardActions)
#include "tst_kds_board_actions.moc"
