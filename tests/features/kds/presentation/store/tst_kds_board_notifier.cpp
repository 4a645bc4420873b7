#include "BoardFixture.h"

#include "core/l10n/AppLocalizations.h"
#include "core/network/ApiClient.h"
#include "core/network/WsClient.h"

#include <QSignalSpy>

using namespace BoardData;

// The board store's refresh cycle on fake time: first load, polling, live
// bursts, the generation rule, failures, staleness and busy marks.
class TestKdsBoardNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void firstRefreshIsVisibleThenPollsSilently();
    void liveBurstCostsOneRefresh_data();
    void liveBurstCostsOneRefresh();
    void olderAnswerAfterNewerChangesNothing_data();
    void olderAnswerAfterNewerChangesNothing();
    void silentFailuresKeepTheVisibleMessage();
    void staleAfterTwentySeconds_data();
    void staleAfterTwentySeconds();
    void busyMarksSurviveOnlyForPresentLines();
    void malformedAnswerIsAFailure();
    void disposeStopsTimers();
    void copyWithClearErrorWins();
    void cookFacingError_data();
    void cookFacingError();
};

void TestKdsBoardNotifier::firstRefreshIsVisibleThenPollsSilently()
{
    BoardFixture f;
    QVERIFY(f.state().isLoading);
    f.notifier->build(nullptr);
    QCOMPARE(f.api.count(QStringLiteral("listActiveOrders")), 0);
    f.scheduler.advance(0);
    QCOMPARE(f.api.calls.size(), 1);
    QCOMPARE(f.api.calls[0].args, QStringList{QStringLiteral("hot,cold")});
    QVERIFY(f.state().isLoading);
    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("l1"))})}));
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().orders.size(), 1);
    QCOMPARE(f.state().lastSuccessAt, f.scheduler.now());
    QCOMPARE(f.state().clockSkew, std::chrono::microseconds(std::chrono::seconds(5)));

    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    f.scheduler.advance(4'999);
    QCOMPARE(f.api.feeds.size(), 1);
    f.scheduler.advance(1);
    QCOMPARE(f.api.feeds.size(), 2);
    QCOMPARE(changes.size(), 0); // a silent refresh shows no loading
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
    QTest::newRow("type only starting like it") << QStringList{"orders", "order"} << 0;
}

void TestKdsBoardNotifier::liveBurstCostsOneRefresh()
{
    QFETCH(QStringList, types);
    QFETCH(int, refreshes);
    BoardFixture f;
    f.start(feed({}));
    const int before = int(f.api.feeds.size());
    f.scheduler.advance(1'000);
    for (const QString &type : types) {
        f.notifier->handleLiveEvent(KdsWsEvent{type});
        f.scheduler.advance(20);
    }
    // 250 ms after the first event of the burst
    f.scheduler.advance(250 - 20 * types.size() - 1);
    QCOMPARE(int(f.api.feeds.size()), before);
    f.scheduler.advance(1);
    QCOMPARE(int(f.api.feeds.size()), before + refreshes);
    // the next event starts a new window
    f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.created")});
    f.scheduler.advance(250);
    QCOMPARE(int(f.api.feeds.size()), before + refreshes + 1);
}

void TestKdsBoardNotifier::olderAnswerAfterNewerChangesNothing_data()
{
    QTest::addColumn<bool>("olderSucceeds");
    QTest::newRow("older succeeds late") << true;
    QTest::newRow("older fails late") << false;
}

void TestKdsBoardNotifier::olderAnswerAfterNewerChangesNothing()
{
    QFETCH(bool, olderSucceeds);
    BoardFixture f;
    f.start(feed({}));
    auto older = f.notifier->refresh(true);
    auto newer = f.notifier->refresh(true);
    // The older request is given up so it holds no connection; its answer,
    // should it still come, is dropped all the same.
    QVERIFY(f.api.feedAborts[1].isAborted());
    QVERIFY(!f.api.feedAborts[2].isAborted());
    f.answerFeed(feed({order(QStringLiteral("new"), QStringLiteral("NEW"), {line(QStringLiteral("n1"))})}), 2);
    QVERIFY(newer.isFinished());
    const KdsState published = f.state();
    QSignalSpy changes(f.notifier.get(), &KdsNotifier::stateChanged);
    if (olderSucceeds)
        f.answerFeed(feed({order(QStringLiteral("old"), QStringLiteral("NEW"), {line(QStringLiteral("x"))})}), 1);
    else
        f.failFeed(QStringLiteral("Buyurtmalarni olishda xatolik"), 1);
    QVERIFY(older.isFinished());
    QCOMPARE(changes.size(), 0);
    QVERIFY(f.state() == published);
}

void TestKdsBoardNotifier::silentFailuresKeepTheVisibleMessage()
{
    BoardFixture f;
    f.start(feed({}));
    (void)f.notifier->refresh(false);
    QVERIFY(f.state().isLoading);
    f.failFeed(QStringLiteral("Buyurtmalarni olishda xatolik"));
    QCOMPARE(f.state().errorMessage, QStringLiteral("Buyurtmalarni olishda xatolik"));
    QVERIFY(!f.state().isLoading);
    for (int i = 0; i < 3; ++i) {
        (void)f.notifier->refresh(true);
        f.failFeed(QStringLiteral("silent %1").arg(i));
    }
    QCOMPARE(f.state().errorMessage, QStringLiteral("Buyurtmalarni olishda xatolik"));
    QCOMPARE(f.state().consecutiveFailures, 4);
    QCOMPARE(f.state().lastFailureAt, f.scheduler.now());
    (void)f.notifier->refresh(true);
    f.answerFeed(feed({}));
    QCOMPARE(f.state().consecutiveFailures, 0);
    QVERIFY(!f.state().errorMessage);
}

void TestKdsBoardNotifier::staleAfterTwentySeconds_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("stale");
    QTest::newRow("19.999 s") << qint64(19'999) << false;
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

void TestKdsBoardNotifier::busyMarksSurviveOnlyForPresentLines()
{
    BoardFixture f;
    f.start(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"),
                        {line(QStringLiteral("a")), line(QStringLiteral("b"))})}));
    (void)f.notifier->setItemStatus(QStringLiteral("a"), QStringLiteral("o1"), KitchenItemStatus::cooking);
    (void)f.notifier->setItemStatus(QStringLiteral("b"), QStringLiteral("o1"), KitchenItemStatus::cooking);
    QCOMPARE(f.state().busyItemIds, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // a refresh that was running shows the server's older view; line b is gone
    (void)f.notifier->refresh(true);
    f.answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"), {line(QStringLiteral("a"))})}));
    QCOMPARE(f.state().busyItemIds, QSet<QString>{QStringLiteral("a")});
    QCOMPARE(f.lineStatus(QStringLiteral("o1"), QStringLiteral("a")), KitchenItemStatus::pending);
}

void TestKdsBoardNotifier::malformedAnswerIsAFailure()
{
    BoardFixture f;
    f.notifier->build(nullptr);
    f.scheduler.advance(0);
    f.api.feeds.last().fail(KdsTypeError(QStringLiteral("orders[0].items"), QStringLiteral("a list"),
                                         QStringLiteral("a string")));
    f.settle();
    QVERIFY(f.state().errorMessage->startsWith(QStringLiteral("KdsTypeError: ")));
    QCOMPARE(kdsCookFacingError(*f.state().errorMessage), QStringLiteral("That did not go through. Please try again."));
    QVERIFY(!f.state().isLoading);
    QVERIFY(f.state().orders.isEmpty());
}

void TestKdsBoardNotifier::disposeStopsTimers()
{
    BoardFixture f;
    f.start(feed({}));
    f.notifier->handleLiveEvent(KdsWsEvent{QStringLiteral("order.created")});
    QCOMPARE(f.scheduler.activeTimerCount(), 2);
    f.notifier->dispose();
    QCOMPARE(f.scheduler.activeTimerCount(), 0);
    const int before = int(f.api.feeds.size());
    f.scheduler.advance(30'000);
    QCOMPARE(int(f.api.feeds.size()), before);
}

void TestKdsBoardNotifier::copyWithClearErrorWins()
{
    KdsState s = KdsState().copyWith({.errorMessage = QStringLiteral("x")});
    QCOMPARE(s.errorMessage, QStringLiteral("x"));
    QCOMPARE(s.copyWith({.isLoading = false}).errorMessage, QStringLiteral("x"));
    QVERIFY(!s.copyWith({.errorMessage = QStringLiteral("y"), .clearError = true}).errorMessage);
}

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

QTEST_GUILESS_MAIN(TestKdsBoardNotifier)
#include "tst_kds_board_notifier.moc"
