/*
 * Checks what each cook action does to the board at three moments: right after the call, when the
 * server answers or refuses, and after the refresh that may follow. Each test starts a
 * BoardFixture with a known feed, runs an action on the notifier, compares state and recorded
 * calls, then completes the matching answer by hand. Since nothing is answered on its own, the
 * optimistic state can be inspected for as long as a test needs. Several tests also repeat an
 * action while its first call is still open, to hold the notifier to one call per step.
 */
#include "BoardFixture.h"

#include "core/l10n/AppLocalizations.h"
#include "core/network/WsClient.h"

#include <QSignalSpy>

using namespace BoardData;

// The cooks' actions: optimistic change, server call, follow-up refresh, and
// the rollback to the snapshot with one message.
class TestKdsBoardActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row.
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
    void ticketStepInFlightIsSentOnce_data();
    void ticketStepInFlightIsSentOnce();
    void stopAcknowledgedOnceWhileItsCancellationsGo();
    void repeatedBumpsWhileEventsStreamAndTheServerIsSlow();
    void bulkChangeIsNotOptimistic();
    void failedBulkChangeSkipsTheRefresh();
};

namespace {

// The common starting board. Ticket o1 is cooking with a pending line a, a cooking line b and a
// line x that is routed to another station; o2 is new with one pending line c. The tests lean on
// these differences, so changing a status here changes what several of them prove.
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

// The action always asks for cooking. The rows vary the answer: with a full line, with just a
// status that differs from the request, and with just the status that was requested.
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

// Follows one line change through its stages: local change and busy mark, server answer, silent
// refresh, and only then the end of the returned future.
void TestKdsBoardActions::lineChangeIsOptimisticThenTakesServerLine()
{
    QFETCH(bool, withItem);
    QFETCH(QString, answered);
    QFETCH(int, expected);
    BoardFixture f;
    f.start(kitchen());
    auto done = f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::cooking, 1);
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::cooking);
    // The line is marked busy while its call is open; the mark has to be gone once the answer is
    // in, even though the refresh is still out.
    QVERIFY(f.state().busyItemIds.contains(QStringLiteral("a")));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("updateItemStatus"));
    QCOMPARE(f.api.calls.last().args,
             (QStringList{"o1", "a", "COOKING", "1", "cook-1"}));

    KdsItemStatusResultDto result;
    result.itemStatus = answered;
    if (withItem) {
        KdsOrderItemDto server = line(QStringLiteral("a"), answered);
        // A name the local line can't have, so the check below shows whether the server's line
        // replaced the local one.
        server.productName = QStringLiteral("Server name");
        result.item = server;
    }
    // Taken before the answer is given, so that the refresh it triggers shows up as exactly one
    // more request.
    const int feedsBefore = int(f.api.feeds.size());
    f.api.itemAnswers.last().complete(result);
    f.settle();
    QCOMPARE(int(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a"))), expected);
    // With an item in the answer the whole line is taken over; without one the local line stays as
    // "Dish a" and takes on the answered status alone.
    QCOMPARE(f.order(QStringLiteral("o1"))->findItem(QStringLiteral("a"))->productName,
             withItem ? QStringLiteral("Server name") : QStringLiteral("Dish a"));
    QVERIFY(!f.state().busyItemIds.contains(QStringLiteral("a")));
    QCOMPARE(int(f.api.feeds.size()), feedsBefore + 1); // the silent follow-up refresh
    // The action's future covers the refresh too, so a caller that waits for it sees the board
    // after the server's new feed.
    QVERIFY(!done.isFinished());
    f.answerFeed(kitchen());
    QVERIFY(done.isFinished());
}

// Each row fails one condition for sending: the status is already set, the line is routed
// elsewhere, the line is unknown, or the ticket is unknown. The last row uses line a, which exists
// on o1, so a match on the line alone isn't enough.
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
    // Connected after start(), so the changes from loading the first feed aren't counted.
    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    auto done = f.notifier->setItemStatus(lineId, orderId, KitchenItemStatus(status));
    // Nothing is waited for: the future is finished at once, with no event loop pass in between.
    QVERIFY(done.isFinished());
    QCOMPARE(int(f.api.calls.size()), calls);
    QCOMPARE(changes.size(), 0);
}

// A refusal has to leave no trace but its message: the orders equal the copy taken before the
// change, no line stays busy, and no refresh goes out.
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

// The rollback puts back the whole list of orders, not just the ticket that was changed. The board
// goes from o1 and o2 to o1, o2 and o3 with the poll, and back to o1 and o2 when the change is
// refused.
void TestKdsBoardActions::rollbackUndoesARefreshInBetween()
{
    BoardFixture f;
    f.start(kitchen());
    // A copy, taken before the action, as the state changes while the call is open.
    const QList<OrderEntity> snapshot = f.state().orders;
    (void)f.notifier->changeOrderStatus(QStringLiteral("o2"), OrderStatus::cooking);
    QCOMPARE(f.order(QStringLiteral("o2"))->status, OrderStatus::cooking);
    // a poll lands with a third ticket before the server refuses the change
    f.scheduler.advance(5'000);
    KdsFeedDto later = kitchen();
    later.orders.append(order(QStringLiteral("o3"), QStringLiteral("NEW"), {line(QStringLiteral("d"))}, 3));
    f.answerFeed(later);
    // Makes sure the poll's ticket really reached the board; otherwise the comparison after the
    // refusal would prove nothing about it.
    QVERIFY(f.order(QStringLiteral("o3")));
    f.api.orderAnswers.last().fail(KdsApiFailure(QStringLiteral("Recall muvaffaqiyatsiz"), 400));
    f.settle();
    QVERIFY(f.state().orders == snapshot);
    QCOMPARE(f.state().errorMessage, QStringLiteral("Recall muvaffaqiyatsiz"));
}

// One row for each way a bump can go. The frozen row has its line ready and the paid row has its
// line open, so in each of them a single condition holds the ticket back.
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
    // The station's line is still pending here, so it is the ticket's own status that makes the
    // bump take it off the board.
    QTest::newRow("ready leaves the board") << "READY" << false << false << false << "bumpOrder" << "gone" << "";
    QTest::newRow("cancelled does nothing") << "CANCELLED" << false << false << false << "" << "cancelled"
                                            << "pending";
    QTest::newRow("frozen, not paid: nothing") << "IN_PROGRESS" << true << false << true << "" << "cooking"
                                               << "ready";
    QTest::newRow("paid, not complete: nothing") << "IN_PROGRESS" << false << true << false << "" << "cooking"
                                                 << "pending";
    // Line x of the other station is still pending in this row as well, and that doesn't keep the
    // paid ticket from being served.
    QTest::newRow("paid and complete: served") << "READY" << false << true << true << "serveOrder" << "gone" << "";
}

// Looks at the board before any answer is given, so what it checks is the local effect of the bump
// alone.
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
        // No refresh may go out either, as the count takes in calls of every kind.
        QCOMPARE(int(f.api.calls.size()), calls);
    } else {
        QCOMPARE(f.api.calls.last().name, call);
        if (call == QLatin1String("bumpOrder"))
            QCOMPARE(f.api.calls.last().args, (QStringList{"o1", "hot,cold"}));
    }
    if (expectedStatus == QLatin1String("gone")) {
        QVERIFY(!f.order(QStringLiteral("o1")));
        // Has to return here: lineStatus() would follow a null pointer for a ticket that left the
        // board.
        return;
    }
    QCOMPARE(name(f.order(QStringLiteral("o1"))->status), expectedStatus);
    QCOMPARE(name(f.lineStatus(QStringLiteral("o1"), QStringLiteral("m"))), mineLine);
    // another station's line keeps its status
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("x")), KitchenItemStatus::pending);
}

// The text sent for a target status isn't the text a feed uses: new goes out as "confirmed" and
// cooking as "preparing", while the feeds here say NEW and IN_PROGRESS.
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
    // Cancelling has its own method but must end in the same recallOrder call as the other
    // targets.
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
        // Ticket o1 starts out cooking, so the cooking row checks that the call is sent even when
        // the ticket already has that status.
        QCOMPARE(int(o->status), status);
    }
    const int feeds = int(f.api.feeds.size());
    // An empty order will do as the answer: the test looks only at the refresh that has to follow
    // it.
    f.api.orderAnswers.last().complete(KdsOrderDto{});
    f.settle();
    QCOMPARE(int(f.api.feeds.size()), feeds + 1);
}

// Unlike a bump, a served ticket needs no refresh: it leaves the board at once, and the action is
// finished as soon as the server agrees.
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
    // The ticket left with the first call, so this one finds nothing to serve and finishes at
    // once.
    QVERIFY(f.notifier->serveOrder(QStringLiteral("o2")).isFinished());
    QCOMPARE(int(f.api.calls.size()), calls);
}

void TestKdsBoardActions::idThatFollowsTheBoardIsTakenAsItWas()
{
    // A keyboard cursor passes its own field, which moves on to the next
    // ticket as soon as the bumped one leaves the board.
    BoardFixture f;
    // Both tickets are ready, so a bump on either would remove it; which one is missing afterwards
    // shows which id was used.
    f.start(feed({order(QStringLiteral("o1"), QStringLiteral("READY"), {line(QStringLiteral("m"), QStringLiteral("READY"))}),
                  order(QStringLiteral("o2"), QStringLiteral("READY"), {line(QStringLiteral("n"), QStringLiteral("READY"))})}));
    QString cursor = QStringLiteral("o1");
    // Runs on each state change and rewrites the variable that was passed as the id. If bumpOrder
    // read its argument again after its own change, it would find o2 there.
    QObject::connect(&*f.notifier, &KdsNotifier::stateChanged, [&] { cursor = QStringLiteral("o2"); });
    (void)f.notifier->bumpOrder(cursor);
    QCOMPARE(f.api.calls.last().name, QStringLiteral("bumpOrder"));
    QCOMPARE(f.api.calls.last().args.first(), QStringLiteral("o1"));
    QVERIFY(!f.order(QStringLiteral("o1")));
    QVERIFY(f.order(QStringLiteral("o2")));
}

// A stop is confirmed in sequence: first each live cancellation, each followed by a refresh, then
// the stop itself. A refusal at the last step undoes the local changes of all the steps before it.
void TestKdsBoardActions::acknowledgeStopOrderOfCallsAndRollback()
{
    BoardFixture f;
    KdsOrderDto stopped = order(QStringLiteral("s1"), QStringLiteral("IN_PROGRESS"), {line(QStringLiteral("a"))});
    stopped.stop = true;
    // The middle one is already acknowledged, so it must be passed over: c1 and c2 are sent, "old"
    // is not.
    stopped.cancellations = {cancellation(QStringLiteral("c1")), cancellation(QStringLiteral("old"), true),
                             cancellation(QStringLiteral("c2"))};
    f.start(feed({stopped}));
    const QList<OrderEntity> snapshot = f.state().orders;
    const int firstCall = int(f.api.calls.size());
    auto done = f.notifier->acknowledgeStop(QStringLiteral("s1"));

    // one cancellation after the other, each with its own refresh
    QCOMPARE(f.api.calls.last().name, QStringLiteral("acknowledgeCancellation"));
    QCOMPARE(f.api.calls.last().args, (QStringList{"c1", "cook-1"}));
    // Ticket s1 began with two live cancellations; c1 counts as acknowledged before the server has
    // answered.
    QCOMPARE(f.order(QStringLiteral("s1"))->liveCancellations().size(), 1);
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    // This feed still shows c1 as live, and the run has to go on to c2 all the same instead of
    // starting over.
    f.answerFeed(feed({stopped}));
    QCOMPARE(f.api.calls.last().args, (QStringList{"c2", "cook-1"}));
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    f.answerFeed(feed({stopped}));
    QCOMPARE(f.api.calls.last().name, QStringLiteral("acknowledgeStop"));
    // The ticket leaves when the stop is sent, not when it is confirmed; until then it stays on
    // the board.
    QVERIFY(!f.order(QStringLiteral("s1")));

    // Refreshes are left out, so the list holds just the acknowledgements in the order they were
    // sent, starting after the calls made by start().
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

// Rows pair each kind of step with an answer that accepts or refuses it. A refused step always
// leaves the ticket on the board; an accepted one does so unless the ticket was ready and left.
void TestKdsBoardActions::ticketStepInFlightIsSentOnce_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("action"); // "bump", "start" or "serve"
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<bool>("onBoardAfter"); // the ticket is still there to step again
    QTest::newRow("new: started once") << "NEW" << false << "bump" << "bumpOrder" << true << true;
    QTest::newRow("new, refused") << "NEW" << false << "bump" << "bumpOrder" << false << true;
    QTest::newRow("cooking: finished once") << "IN_PROGRESS" << false << "bump" << "bumpOrder" << true << true;
    QTest::newRow("cooking, refused") << "IN_PROGRESS" << false << "bump" << "bumpOrder" << false << true;
    QTest::newRow("ready: leaves once") << "READY" << false << "bump" << "bumpOrder" << true << false;
    QTest::newRow("ready, refused") << "READY" << false << "bump" << "bumpOrder" << false << true;
    QTest::newRow("paid and complete: served once") << "READY" << true << "bump" << "serveOrder" << true << false;
    QTest::newRow("paid and complete, refused") << "READY" << true << "bump" << "serveOrder" << false << true;
    QTest::newRow("started directly") << "NEW" << false << "start" << "bumpOrder" << true << true;
    QTest::newRow("served directly, refused") << "READY" << false << "serve" << "serveOrder" << false << true;
}

void TestKdsBoardActions::ticketStepInFlightIsSentOnce()
{
    // A held key or a bouncing button asks for the ticket's step again and
    // again before the server answered the first: one call goes out. After
    // the answer, taken or refused, the next press steps again.
    QFETCH(QString, status);
    QFETCH(bool, paid);
    QFETCH(QString, action);
    QFETCH(QString, call);
    QFETCH(bool, answerOk);
    QFETCH(bool, onBoardAfter);
    BoardFixture f;
    KdsOrderDto o = order(QStringLiteral("o1"), status,
                          {line(QStringLiteral("m"), status == QLatin1String("READY") ? QStringLiteral("READY")
                                                                                       : QStringLiteral("PENDING"))});
    o.paid = paid;
    f.start(feed({o, order(QStringLiteral("o2"), QStringLiteral("IN_PROGRESS"), {line(QStringLiteral("n"))}, 2)}));
    // Turns the row's action into a call, so the same pressing loop serves all three ways of
    // asking for a step.
    const auto step = [&](const QString &id) {
        if (action == QLatin1String("start"))
            return f.notifier->startCooking(id);
        if (action == QLatin1String("serve"))
            return f.notifier->serveOrder(id);
        return f.notifier->bumpOrder(id);
    };
    const auto sent = [&](const QString &name) { return f.api.count(name); };

    auto first = step(QStringLiteral("o1"));
    QCOMPARE(sent(call), 1);
    // Taken after the first step, so the comparison below shows that the repeated presses changed
    // nothing more.
    const QList<OrderEntity> optimistic = f.state().orders;
    for (int press = 0; press < 20; ++press) {
        // An ignored press returns a finished future, so a caller isn't left waiting for the call
        // that is already out.
        QVERIFY(step(QStringLiteral("o1")).isFinished());
        // Whatever the ticket became meanwhile, no other step is sent for it.
        QVERIFY(f.notifier->bumpOrder(QStringLiteral("o1")).isFinished());
        QVERIFY(f.notifier->serveOrder(QStringLiteral("o1")).isFinished());
    }
    // Both kinds are added up because the first step changes the ticket: a new one is now cooking,
    // and a further bump would count as its next step. Twenty rounds of three requests add no
    // call.
    QCOMPARE(sent(QStringLiteral("bumpOrder")) + sent(QStringLiteral("serveOrder")), 1);
    QVERIFY(f.state().orders == optimistic);
    // Another ticket is not held up.
    (void)f.notifier->bumpOrder(QStringLiteral("o2"));
    QCOMPARE(f.api.calls.last().args.first(), QStringLiteral("o2"));

    // The answer to o1's call (o2's came after it).
    const KdsApiFailure refusal(QStringLiteral("Buyurtma topilmadi"), 404);
    // The first completer is o1's in both branches. Bumping o2 appended to orderAnswers, behind
    // o1's answer if that was a bump, and left voidAnswers untouched.
    if (call == QLatin1String("serveOrder"))
        answerOk ? f.api.voidAnswers.first().complete() : f.api.voidAnswers.first().fail(refusal);
    else
        answerOk ? f.api.orderAnswers.first().complete(KdsOrderDto{}) : f.api.orderAnswers.first().fail(refusal);
    f.settle();
    // A refused step must be finished by now. An accepted one may still be waiting for its
    // refresh, so nothing is demanded of it.
    QVERIFY(first.isFinished() || answerOk);
    QCOMPARE(f.state().errorMessage.has_value(), !answerOk);
    QCOMPARE(bool(f.order(QStringLiteral("o1"))), onBoardAfter);
    // Counted after settling, so a refresh sent by the answer isn't taken for the new press.
    const int before = int(f.api.calls.size());
    (void)step(QStringLiteral("o1"));
    // The answer has to release the ticket whichever way it went: one more call if it is still on
    // the board, none if it is gone.
    QCOMPARE(int(f.api.calls.size()), before + (onBoardAfter ? 1 : 0));
}

// The ticket counts as in flight for the whole run of acknowledgements, including the refreshes
// between them, and not just while one single call is open.
void TestKdsBoardActions::stopAcknowledgedOnceWhileItsCancellationsGo()
{
    // ACKNOWLEDGE tapped twice: the second tap lands while the first
    // cancellation is still being acknowledged, and the ticket is still on
    // the board. Nothing is sent twice.
    BoardFixture f;
    KdsOrderDto stopped = order(QStringLiteral("s1"), QStringLiteral("IN_PROGRESS"), {line(QStringLiteral("a"))});
    stopped.stop = true;
    stopped.cancellations = {cancellation(QStringLiteral("c1")), cancellation(QStringLiteral("c2"))};
    f.start(feed({stopped}));
    (void)f.notifier->acknowledgeStop(QStringLiteral("s1"));
    QVERIFY(f.order(QStringLiteral("s1")));
    (void)f.notifier->acknowledgeStop(QStringLiteral("s1"));
    (void)f.notifier->bumpOrder(QStringLiteral("s1"));
    QCOMPARE(f.api.count(QStringLiteral("acknowledgeCancellation")), 1);
    // The hold covers other actions on the ticket too: a bump is dropped while the stop is being
    // acknowledged.
    QCOMPARE(f.api.count(QStringLiteral("bumpOrder")), 0);
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    f.answerFeed(feed({stopped}));
    (void)f.notifier->acknowledgeStop(QStringLiteral("s1"));
    f.api.ackAnswers.last().complete(std::nullopt);
    f.settle();
    f.answerFeed(feed({stopped}));
    // Three taps so far, and still one call for each of the two cancellations and one for the
    // stop.
    QCOMPARE(f.api.count(QStringLiteral("acknowledgeCancellation")), 2);
    QCOMPARE(f.api.count(QStringLiteral("acknowledgeStop")), 1);
    // Refused: the ticket is back, and a new tap sends it again.
    f.api.voidAnswers.last().fail(KdsApiFailure(QStringLiteral("Tasdiqlanmadi"), 500));
    f.settle();
    QVERIFY(f.order(QStringLiteral("s1")));
    (void)f.notifier->acknowledgeStop(QStringLiteral("s1"));
    // The rollback made both cancellations live again, so the new tap starts over with the first
    // of them and brings the count from 2 to 3.
    QCOMPARE(f.api.count(QStringLiteral("acknowledgeCancellation")), 3);
}

void TestKdsBoardActions::repeatedBumpsWhileEventsStreamAndTheServerIsSlow()
{
    // A rush: the bump's answer takes seconds while live events and polls
    // keep bringing the server's older view of the ticket (still cooking,
    // its line not ready), which never puts back the plated line, and the
    // bump key bounces all the while.
    BoardFixture f;
    // The server's view from before the bump, used for the first feed and for each answer in the
    // loop: o1 cooking with line m still pending.
    const KdsFeedDto before = feed({order(QStringLiteral("o1"), QStringLiteral("IN_PROGRESS"), {line(QStringLiteral("m"))}),
                                    order(QStringLiteral("o2"), QStringLiteral("NEW"), {line(QStringLiteral("n"))}, 2)});
    f.start(before);
    (void)f.notifier->bumpOrder(QStringLiteral("o1"));
    for (int tick = 0; tick < 12; ++tick) {
        f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.updated")});
        // The live event doesn't fetch at once; fake time has to pass this delay before there is a
        // request for the next line to answer.
        f.scheduler.advance(KdsNotifier::kLiveRefetchDelay.count());
        f.answerFeed(before);
        // The old feed says pending, yet the plated line has to stay ready for as long as the bump
        // is unanswered.
        QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("m")), KitchenItemStatus::ready);
        // A bounce 60 ms after each refresh.
        f.scheduler.advance(60);
        (void)f.notifier->bumpOrder(QStringLiteral("o1"));
        // Quarter steps over twelve rounds add up to about three poll intervals, so polls come due
        // in between the fetches that the events cause.
        f.scheduler.advance(KdsNotifier::kPollInterval.count() / 4);
    }
    // Thirteen presses in all, the first and one bounce per round, make a single call.
    QCOMPARE(f.api.count(QStringLiteral("bumpOrder")), 1);
    f.api.orderAnswers.first().complete(KdsOrderDto{});
    f.settle();
    KdsFeedDto after = before;
    // The server's view once it has taken the bump: ticket and line both ready, which makes the
    // next step the one that clears the ticket.
    after.orders[0].status = QStringLiteral("READY");
    after.orders[0].items[0].itemStatus = QStringLiteral("READY");
    f.answerFeed(after);
    // A poll sent while the bump was out cannot tell; the one asked after it can.
    if (f.notifier->isFeedRequestOut())
        f.answerFeed(after);
    // The server's answer came: the next press is the next step.
    (void)f.notifier->bumpOrder(QStringLiteral("o1"));
    QCOMPARE(f.api.count(QStringLiteral("bumpOrder")), 2);
    // The second press acted on a ready ticket, so it left the board instead of being plated
    // again.
    QVERIFY(!f.order(QStringLiteral("o1")));
}

// A bulk change leaves the board alone until the refresh brings the server's result, as some of
// its tickets may be refused. The caller gets the results through the future, after that refresh.
void TestKdsBoardActions::bulkChangeIsNotOptimistic()
{
    BoardFixture f;
    f.start(kitchen());
    const QList<OrderEntity> before = f.state().orders;
    // The second id isn't on the board; it is sent as given and not filtered out.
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
    // An empty feed makes the source of the change plain: the tickets go because of the refresh,
    // not because of the bulk answer.
    f.answerFeed(feed({}));
    QVERIFY(result.isFinished());
    // Both entries reach the caller, the failed one included.
    QCOMPARE(result.result().results.size(), 2);
    QVERIFY(f.state().orders.isEmpty());
}

// A failed bulk change reports through its future alone. The board's error message stays unset,
// unlike after a refused change to a single ticket, and no refresh is sent.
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

// Runs the tests on a QCoreApplication, which gives settle() its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestKdsBoardActions)
#include "tst_kds_board_actions.moc"
