/*
 * Drives the kitchen board's store against a fake scheduler and a fake API, so that time moves and
 * answers arrive only when a test says so. In the store tests a BoardFixture starts the notifier,
 * `advance` lets polls and live-event windows fall due, and `answerFeed` or `failFeed` ends a
 * recorded request by hand; the published state and the list of requests are then compared. The
 * count of `f.api.feeds` runs through the tests as the measure of how often the server was asked.
 * A request left unanswered holds back the next one for the same stations, so tests answer in
 * order before they expect another.
 */
#include "BoardFixture.h"

#include "core/l10n/AppLocalizations.h"
#include "core/network/ApiClient.h"
#include "core/network/WsClient.h"

#include <QSignalSpy>

using namespace BoardData;

// The board store's refresh cycle on fake time: first load, polling, live
// bursts, one feed request at a time, answers that predate the cook's own
// actions, failures, staleness and busy marks.
class TestKdsBoardNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cook-facing texts compared further down are English, so the locale is fixed before any
    // test runs instead of being taken from the machine.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void firstRefreshIsVisibleThenPollsSilently();
    void liveBurstCostsOneRefresh_data();
    void liveBurstCostsOneRefresh();
    void refreshesAskedWhileOneIsOutBecomeOne_data();
    void refreshesAskedWhileOneIsOutBecomeOne();
    void slowFeedIsNeverGivenUpByPolls();
    void answerSentBeforeAnActionNeverPutsItBack_data();
    void answerSentBeforeAnActionNeverPutsItBack();
    void answerForOtherStationsIsDropped_data();
    void answerForOtherStationsIsDropped();
    void signOutGivesUpTheFeed();
    void silentFailuresKeepTheVisibleMessage();
    void staleAfterTwentySeconds_data();
    void staleAfterTwentySeconds();
    void busyLinesKeepTheirTicketAsShown();
    void malformedAnswerIsAFailure();
    void disposeStopsTimers();
    void copyWithClearErrorWins();
    void cookFacingError_data();
    void cookFacingError();
};

void TestKdsBoardNotifier::firstRefreshIsVisibleThenPollsSilently()
{
    BoardFixture f;
    // The board counts as loading before `build` is called, so a cook never sees an empty board
    // passed off as a loaded one.
    QVERIFY(f.state().isLoading);
    f.notifier->build(nullptr);
    // `build` sends nothing itself; the first request leaves when the scheduler next runs, which
    // `advance(0)` does without moving the clock.
    QCOMPARE(f.api.count(QStringLiteral("listActiveOrders")), 0);
    f.scheduler.advance(0);
    QCOMPARE(f.api.calls.size(), 1);
    // The stations travel as one comma-joined argument, hence a list with a single string in it.
    QCOMPARE(f.api.calls[0].args, QStringList{QStringLiteral("hot,cold")});
    QVERIFY(f.state().isLoading);
    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("l1"))})}));
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().orders.size(), 1);
    QCOMPARE(f.state().lastSuccessAt, f.scheduler.now());
    QCOMPARE(f.state().clockSkew, std::chrono::microseconds(std::chrono::seconds(5)));

    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    // The clock has not moved since the load, so 4'999 ms is the last moment without a poll and
    // one more millisecond brings it.
    f.scheduler.advance(4'999);
    QCOMPARE(f.api.feeds.size(), 1);
    f.scheduler.advance(1);
    QCOMPARE(f.api.feeds.size(), 2);
    QCOMPARE(changes.size(), 0); // a silent refresh shows no loading
    // The poll has to be answered before the next is due, or the next would wait behind it and the
    // count would stay at 2.
    f.answerFeed(feed({}));
    f.scheduler.advance(5'000);
    QCOMPARE(f.api.feeds.size(), 3);
}

void TestKdsBoardNotifier::liveBurstCostsOneRefresh_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("five order events") << QStringList{"order.created", "order.updated", "order.item_status",
                                                      "order.created", "order.served"} << 1;
    QTest::newRow("other event") << QStringList{"menu.updated"} << 0;
    // The match needs the dot as well: "order" and "orders" both begin like "order.created" but
    // are not order events.
    QTest::newRow("type only starting like it") << QStringList{"orders", "order"} << 0;
}

void TestKdsBoardNotifier::liveBurstCostsOneRefresh()
{
    QFETCH(QStringList, types);
    QFETCH(int, refreshes);
    BoardFixture f;
    f.start(feed({}));
    const int before = int(f.api.feeds.size());
    // One second in, the burst and the later window both end well before the poll at 5 s, so every
    // request counted here comes from a live event.
    f.scheduler.advance(1'000);
    for (const QString &type : types) {
        f.notifier->handleLiveEvent(KdsWsEvent{type});
        f.scheduler.advance(20);
    }
    // 250 ms after the first event of the burst
    f.scheduler.advance(250 - 20 * types.size() - 1);
    // Five events use up 5 * 20 = 100 ms, and 250 - 100 - 1 = 149 more make 249 ms since the
    // first. A window restarted by each event would run from the fifth one, at 80 ms, and end at
    // 330 ms, so the check one millisecond later would fail.
    QCOMPARE(int(f.api.feeds.size()), before);
    f.scheduler.advance(1);
    QCOMPARE(int(f.api.feeds.size()), before + refreshes);
    // An unanswered refresh would hold back the one that the next event asks for, and the last
    // count would come out one short. Rows without a refresh have nothing to answer.
    if (refreshes > 0)
        f.answerFeed(feed({}));
    // the next event starts a new window
    f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.created")});
    f.scheduler.advance(250);
    QCOMPARE(int(f.api.feeds.size()), before + refreshes + 1);
}

void TestKdsBoardNotifier::refreshesAskedWhileOneIsOutBecomeOne_data()
{
    QTest::addColumn<QList<bool>>("asks"); // silent or not, asked while one is out
    QTest::addColumn<bool>("trailingVisible");
    QTest::newRow("polls and live events") << QList<bool>{true, true, true, true, true} << false;
    // One visible ask among silent ones is enough to make the shared trailing request visible: the
    // cook who tapped retry must see loading.
    QTest::newRow("a retry tap among them") << QList<bool>{true, false, true} << true;
    QTest::newRow("one ask") << QList<bool>{true} << false;
}

void TestKdsBoardNotifier::refreshesAskedWhileOneIsOutBecomeOne()
{
    QFETCH(QList<bool>, asks);
    QFETCH(bool, trailingVisible);
    BoardFixture f;
    f.start(feed({}));
    // This request goes out at once, as `start` has already had the first load answered. The asks
    // that follow find it still out and must neither abort it nor send their own.
    auto first = f.notifier->refresh(true);
    QList<QFuture<void>> waiting;
    for (bool silent : asks)
        waiting << f.notifier->refresh(silent);
    QCOMPARE(f.api.feeds.size(), 2); // the first load and the one out
    QVERIFY(!f.api.feedAborts.last().isAborted());

    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("a"))})}));
    QVERIFY(first.isFinished());
    QVERIFY(f.order(QStringLiteral("o1"))); // applied, not dropped as superseded
    QCOMPARE(f.api.feeds.size(), 3);        // one trailing request for all of them
    // The waiting futures belong to the trailing request. The answer just applied was asked for
    // before them, so it may not hold what they wanted to see, and finishing them on it would be
    // too early.
    for (const auto &w : waiting)
        QVERIFY(!w.isFinished());
    QCOMPARE(f.state().isLoading, trailingVisible);

    f.answerFeed(feed({order(QStringLiteral("o2"), QStringLiteral("NEW"), {line(QStringLiteral("b"))})}));
    for (const auto &w : waiting)
        QVERIFY(w.isFinished());
    QVERIFY(f.order(QStringLiteral("o2")));
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.api.feeds.size(), 3); // nothing more asked, nothing more sent
    for (const ApiAbort &abort : f.api.feedAborts)
        QVERIFY(!abort.isAborted());
}

void TestKdsBoardNotifier::slowFeedIsNeverGivenUpByPolls()
{
    // A large venue's server takes longer than the poll interval to answer.
    BoardFixture f;
    f.start(feed({}));
    f.scheduler.advance(5'000);
    QCOMPARE(f.api.feeds.size(), 2);
    // Five rounds of 1'200 ms take the clock from 5 s to 11 s. Each event's 250 ms window closes
    // within its round and the poll due at 10 s falls in between, so both kinds of ask meet the
    // request that is still out.
    for (int i = 0; i < 5; ++i) {
        f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.updated")});
        f.scheduler.advance(1'200);
    }
    QCOMPARE(f.api.feeds.size(), 2); // six seconds of polls and events: still the one request
    QVERIFY(!f.api.feedAborts.last().isAborted());
    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("a"))})}));
    QVERIFY(f.order(QStringLiteral("o1")));
    // A success is dated by when the answer arrived, here 11 s in, not by when the request left at
    // 5 s.
    QCOMPARE(f.state().lastSuccessAt, f.scheduler.now());
    // All the asks held back during those six seconds come to one trailing request, sent as soon
    // as the slow answer is in.
    QCOMPARE(f.api.feeds.size(), 3);
}

namespace {

// A board with something for each action to work on: line a can start cooking, ticket o1 can be
// bumped and has cancellation c1 to acknowledge, and o2 is ready to be served.
KdsFeedDto ticketsBeforeAction()
{
    KdsOrderDto cooking = order(QStringLiteral("o1"), QStringLiteral("IN_PROGRESS"),
                                {line(QStringLiteral("a")), line(QStringLiteral("b"), QStringLiteral("COOKING"))}, 1);
    cooking.cancellations = {cancellation(QStringLiteral("c1"))};
    return feed({cooking, order(QStringLiteral("o2"), QStringLiteral("READY"),
                                {line(QStringLiteral("r"), QStringLiteral("READY"))}, 2)});
}

// The same tickets plus a new one: what the server said before the action.
KdsFeedDto olderAnswer()
{
    KdsFeedDto older = ticketsBeforeAction();
    // Ticket o3 was not on the board before, so its arrival tells an answer merged around the
    // action from one dropped whole.
    older.orders.append(order(QStringLiteral("o3"), QStringLiteral("NEW"), {line(QStringLiteral("n"))}, 3));
    return older;
}

} // namespace

void TestKdsBoardNotifier::answerSentBeforeAnActionNeverPutsItBack_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answeredWhileInFlight"); // else after the action ended
    for (const char *action : {"line cooking", "ticket ready", "ticket served", "cancellation seen"}) {
        // Four actions times two moments give eight rows, since protection must hold both while
        // the action is out and after it has ended.
        QTest::addRow("%s, answered while in flight", action) << QString::fromLatin1(action) << true;
        QTest::addRow("%s, answered after it ended", action) << QString::fromLatin1(action) << false;
    }
}

void TestKdsBoardNotifier::answerSentBeforeAnActionNeverPutsItBack()
{
    QFETCH(QString, action);
    QFETCH(bool, answeredWhileInFlight);
    BoardFixture f;
    f.start(ticketsBeforeAction());
    (void)f.notifier->refresh(true); // out before the cook acts
    // The index of the request sent before the action is kept, so that this very one can be
    // answered later whatever the action itself asks for.
    const int older = int(f.api.feeds.size()) - 1;

    // `shown` tells whether the board has the effect of the action, and `answerAction` lets the
    // fake server confirm it. Each branch sets both, so the steps below are the same for all four
    // actions.
    std::function<bool()> shown;
    std::function<void()> answerAction;
    if (action == QLatin1String("line cooking")) {
        (void)f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::cooking);
        shown = [&] { return f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")) == KitchenItemStatus::cooking; };
        answerAction = [&] {
            KdsItemStatusResultDto result;
            result.itemStatus = QStringLiteral("COOKING");
            f.api.itemAnswers.last().complete(result);
        };
    } else if (action == QLatin1String("ticket ready")) {
        (void)f.notifier->bumpOrder(QStringLiteral("o1"));
        shown = [&] { return f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")) == KitchenItemStatus::ready; };
        answerAction = [&] { f.api.orderAnswers.last().complete(KdsOrderDto{}); };
    } else if (action == QLatin1String("ticket served")) {
        (void)f.notifier->serveOrder(QStringLiteral("o2"));
        // A served ticket leaves the board, so here the effect is the absence of o2 and an older
        // answer would put it back by listing it again.
        shown = [&] { return !f.order(QStringLiteral("o2")); };
        answerAction = [&] { f.api.voidAnswers.last().complete(); };
    } else {
        (void)f.notifier->acknowledgeCancellation(QStringLiteral("c1"), QStringLiteral("o1"));
        shown = [&] { return f.order(QStringLiteral("o1"))->cancellations.isEmpty(); };
        answerAction = [&] { f.api.ackAnswers.last().complete(std::optional<QDateTime>()); };
    }
    // The effect is on the board before the server has confirmed anything, as no action has been
    // answered at this point.
    QVERIFY(shown());
    // Every state published from here on, each one a frame the cook may see.
    int published = 0;
    bool everPutBack = false;
    // Looking at the state just at the end would miss a ticket that jumps back for one frame and
    // is then put right, so the check runs on every signal and remembers a single slip.
    const auto watch = connect(f.notifier.get(), &KdsNotifier::stateChanged, f.notifier.get(), [&] {
        ++published;
        everPutBack = everPutBack || !shown();
    });

    // In these rows the action is over before the older feed arrives. That feed was still sent
    // before the action, so the end of the action must not lift the protection against it.
    if (!answeredWhileInFlight) {
        answerAction();
        f.settle();
    }
    f.answerFeed(olderAnswer(), older);
    QVERIFY(!everPutBack);
    QVERIFY(f.order(QStringLiteral("o3"))); // the rest of the answer is taken
    if (answeredWhileInFlight) {
        answerAction();
        f.settle();
        QVERIFY(!everPutBack);
    }
    QVERIFY(published > 0);
    // The watch has to end here: the next feed removes o1 and o2, after which the effect no longer
    // holds in the line and bump rows, and the cancellation check would have no o1 to read from.
    disconnect(watch);
    // What the server says after the action is taken whole. A serve asks for
    // no refresh of its own: the next poll brings it.
    if (f.api.feeds.size() == older + 1)
        f.scheduler.advance(5'000);
    // Exactly one request follows the older one, whether the action asked for it or the poll did.
    QCOMPARE(int(f.api.feeds.size()), older + 2);
    KdsFeedDto after = olderAnswer();
    // Removing index 0 twice takes out o1 and then o2, which has moved up, and leaves o3 alone. If
    // the acted-on tickets stayed on the board after this answer, the protection would have
    // outlived its purpose.
    after.orders.removeAt(0);
    after.orders.removeAt(0);
    f.answerFeed(after);
    QVERIFY(!f.order(QStringLiteral("o1")));
    QVERIFY(!f.order(QStringLiteral("o2")));
    QVERIFY(f.order(QStringLiteral("o3")));
}

void TestKdsBoardNotifier::answerForOtherStationsIsDropped_data()
{
    QTest::addColumn<bool>("askedAfterTheChange"); // the settings dialog's refresh after Apply
    QTest::newRow("nobody asked since") << false;
    QTest::newRow("a refresh asked since") << true;
}

void TestKdsBoardNotifier::answerForOtherStationsIsDropped()
{
    QFETCH(bool, askedAfterTheChange);
    BoardFixture f;
    f.start(feed({}));
    (void)f.notifier->refresh(true);
    (void)f.config.saveGroups({QStringLiteral("grill")});
    if (askedAfterTheChange) {
        // The old request is given up at once; the new one goes out now.
        (void)f.notifier->refresh(false);
        // Index 0 is the first load and index 1 the request for the old stations. A refresh for
        // the same stations would wait behind it, but its answer is of no use now, so it is
        // aborted and the new one leaves without waiting.
        QVERIFY(f.api.feedAborts[1].isAborted());
        QCOMPARE(f.api.feeds.size(), 3);
    }
    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    // The index is given because in the second row the latest request is already the one for the
    // grill.
    f.answerFeed(feed({order(QStringLiteral("hot-1"), QStringLiteral("NEW"), {line(QStringLiteral("a"))})}), 1);
    QCOMPARE(changes.size(), 0);
    // Both rows arrive at three requests by different ways: with no ask since the change, dropping
    // the old answer sends the new request; otherwise it was already out and dropping the answer
    // must not send another.
    QCOMPARE(f.api.feeds.size(), 3);
    QCOMPARE(f.api.calls.last().args, QStringList{QStringLiteral("grill")});
    f.answerFeed(feed({order(QStringLiteral("grill-1"), QStringLiteral("NEW"), {line(QStringLiteral("g"))})}));
    QVERIFY(f.order(QStringLiteral("grill-1")));
    QVERIFY(!f.order(QStringLiteral("hot-1")));
    QVERIFY(!f.state().isLoading);
}

void TestKdsBoardNotifier::signOutGivesUpTheFeed()
{
    BoardFixture f;
    f.start(feed({}));
    auto out = f.notifier->refresh(true);
    auto trailing = f.notifier->refresh(true);
    f.notifier->giveUpFeed();
    QVERIFY(f.api.feedAborts.last().isAborted());
    // The waiting refresh ends without ever being sent, so whoever waits on its future is not left
    // hanging after sign-out.
    QVERIFY(trailing.isFinished());
    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    // The aborted request still ends with a failure, and the store has to tell this from a real
    // one: no message, no failure count, no new state.
    f.failFeed(QStringLiteral("given up by the caller"));
    QVERIFY(out.isFinished());
    QCOMPARE(changes.size(), 0); // no failure counted, no trailing request
    QCOMPARE(f.api.feeds.size(), 2);
    QVERIFY(!f.notifier->isFeedRequestOut());
    // The next poll asks as usual.
    f.scheduler.advance(5'000);
    // Giving up the feed leaves the poll timer running, unlike `dispose`, which stops it.
    QCOMPARE(f.api.feeds.size(), 3);
}

void TestKdsBoardNotifier::silentFailuresKeepTheVisibleMessage()
{
    BoardFixture f;
    f.start(feed({}));
    (void)f.notifier->refresh(false);
    QVERIFY(f.state().isLoading);
    // A visible refresh may set the message, since the cook was shown that it was going on.
    f.failFeed(QStringLiteral("Buyurtmalarni olishda xatolik"));
    QCOMPARE(f.state().errorMessage, QStringLiteral("Buyurtmalarni olishda xatolik"));
    QVERIFY(!f.state().isLoading);
    for (int i = 0; i < 3; ++i) {
        (void)f.notifier->refresh(true);
        f.failFeed(QStringLiteral("silent %1").arg(i));
    }
    QCOMPARE(f.state().errorMessage, QStringLiteral("Buyurtmalarni olishda xatolik"));
    // Silent failures are kept from the message but not from the count: one visible and three
    // silent make 4.
    QCOMPARE(f.state().consecutiveFailures, 4);
    QCOMPARE(f.state().lastFailureAt, f.scheduler.now());
    (void)f.notifier->refresh(true);
    // Any success clears both count and message, even a silent one, so an old error does not stay
    // on a working board.
    f.answerFeed(feed({}));
    QCOMPARE(f.state().consecutiveFailures, 0);
    QVERIFY(!f.state().errorMessage);
}

void TestKdsBoardNotifier::staleAfterTwentySeconds_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("stale");
    QTest::newRow("19.999 s") << qint64(19'999) << false;
    // The limit itself is still fresh; staleness needs more than 20 s, so 20'000 ms is not stale
    // and 20'001 ms is.
    QTest::newRow("20 s") << qint64(20'000) << false;
    QTest::newRow("20.001 s") << qint64(20'001) << true;
}

void TestKdsBoardNotifier::staleAfterTwentySeconds()
{
    QFETCH(qint64, afterMs);
    QFETCH(bool, stale);
    KdsState state;
    const QDateTime t0(QDate(2026, 3, 14), QTime(12, 0));
    QVERIFY(!state.isStale(t0.addSecs(3600))); // never before the first success
    state = state.copyWith({.lastSuccessAt = t0});
    QCOMPARE(state.isStale(t0.addMSecs(afterMs)), stale);
}

void TestKdsBoardNotifier::busyLinesKeepTheirTicketAsShown()
{
    BoardFixture f;
    f.start(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"),
                        {line(QStringLiteral("a")), line(QStringLiteral("b"))})}));
    (void)f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::cooking);
    (void)f.notifier->setItemStatus(QStringLiteral("b"), QStringLiteral("o1"), KitchenItemStatus::cooking);
    QCOMPARE(f.state().busyItemIds, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // A poll answered while both changes are out cannot know them: the
    // ticket stays as the cook left it, busy marks and all.
    f.scheduler.advance(5'000);
    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("a"))})}));
    QCOMPARE(f.state().busyItemIds, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::cooking);
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("b")), KitchenItemStatus::cooking);
    KdsItemStatusResultDto cooking;
    cooking.itemStatus = QStringLiteral("COOKING");
    // Each confirmed change asks for a feed. The first ask is sent at once and the second waits
    // behind it, which is why two answers are needed below.
    for (auto &answer : f.api.itemAnswers)
        answer.complete(cooking);
    f.settle();
    QVERIFY(f.state().busyItemIds.isEmpty());
    // The first follow-up went out between the two answers, so it cannot
    // know the second; the one asked after both is the server's word: line b
    // is gone.
    const KdsFeedDto served = feed({order(QStringLiteral("o1"), QStringLiteral("IN_PROGRESS"),
                                          {line(QStringLiteral("a"), QStringLiteral("COOKING"))})});
    const int followUps = int(f.api.feeds.size());
    // The same feed is given twice, and only the moment of asking differs. The first time both
    // lines stay, as the request left before the change to b was confirmed; the second time the
    // ticket is replaced and one line remains.
    f.answerFeed(served);
    QCOMPARE(f.order(QStringLiteral("o1"))->items.size(), 2);
    QCOMPARE(int(f.api.feeds.size()), followUps + 1);
    f.answerFeed(served);
    QCOMPARE(f.order(QStringLiteral("o1"))->items.size(), 1);
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::cooking);
}

void TestKdsBoardNotifier::malformedAnswerIsAFailure()
{
    BoardFixture f;
    f.notifier->build(nullptr);
    f.scheduler.advance(0);
    // The request is failed directly because the test needs the typed error, where `failFeed`
    // takes just a text.
    f.api.feeds.last().fail(KdsTypeError(QStringLiteral("orders[0].items"), QStringLiteral("a list"),
                                         QStringLiteral("a string")));
    f.settle();
    QVERIFY(f.state().errorMessage->startsWith(QStringLiteral("KdsTypeError: ")));
    // The state keeps the raw error with its "KdsTypeError: " prefix, and the wording for the cook
    // is made from it separately.
    QCOMPARE(kdsCookFacingError(*f.state().errorMessage), QStringLiteral("That did not go through. Please try again."));
    QVERIFY(!f.state().isLoading);
    QVERIFY(f.state().orders.isEmpty());
}

void TestKdsBoardNotifier::disposeStopsTimers()
{
    BoardFixture f;
    f.start(feed({}));
    f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.created")});
    // The two timers are the poll and the 250 ms window opened by the event.
    QCOMPARE(f.scheduler.activeTimerCount(), 2);
    f.notifier->dispose();
    QCOMPARE(f.scheduler.activeTimerCount(), 0);
    const int before = int(f.api.feeds.size());
    // Thirty seconds would hold six polls and the end of the live window, so a timer that had
    // survived would show up in the count.
    f.scheduler.advance(30'000);
    QCOMPARE(int(f.api.feeds.size()), before);
}

void TestKdsBoardNotifier::copyWithClearErrorWins()
{
    KdsState s = KdsState().copyWith({.errorMessage = QStringLiteral("x")});
    QCOMPARE(s.errorMessage, QStringLiteral("x"));
    // A member left out of the change keeps its old value, so an absent message cannot mean
    // "remove it"; that is what `clearError` is for.
    QCOMPARE(s.copyWith({.isLoading = false}).errorMessage, QStringLiteral("x"));
    QVERIFY(!s.copyWith({.errorMessage = QStringLiteral("y"), .clearError = true}).errorMessage);
}

// Three outcomes are covered: connection trouble in any wording becomes the offline text, internal
// errors become the general one, and a message that fits neither reaches the cook unchanged.
void TestKdsBoardNotifier::cookFacingError_data()
{
    const QString offline = QStringLiteral("No connection to the server. Retrying...");
    const QString unknown = QStringLiteral("That did not go through. Please try again.");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("refused, any case") << "CoNNection REFUSED" << offline;
    QTest::newRow("network message") << "Tarmoq xatoligi" << offline;
    QTest::newRow("Qt remote closed") << "Remote host closed" << offline;
    QTest::newRow("client timeout") << "connecting took longer than 10 s" << offline;
    QTest::newRow("websocket") << "WebSocket closed" << offline;
    // The text comes from the function that builds it, so this row follows any change in its
    // wording.
    QTest::newRow("untrusted certificate") << untrustedCertificateMessage({QStringLiteral("No certificates could be verified")})
                                           << offline;
    QTest::newRow("type mismatch") << "type 'int' is not a subtype" << unknown;
    QTest::newRow("type error text") << "KdsTypeError: orders: expected a list, found a string" << unknown;
    QTest::newRow("exception") << "Unknown exception" << unknown;
    QTest::newRow("fixed message") << "Bump muvaffaqiyatsiz" << "Bump muvaffaqiyatsiz";
    QTest::newRow("server detail") << "Order is already served" << "Order is already served";
}

void TestKdsBoardNotifier::cookFacingError()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(kdsCookFacingError(message), shown);
}

// No test needs a window, so the program runs without a GUI application. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKdsBoardNotifier)
#include "tst_kds_board_notifier.moc"
