// The board store over the real stack (container, API client, repository,
// live channel) against the POS simulator on 127.0.0.1. Both sides' timers run
// on one fake clock; socket I/O is awaited on the event loop.
#include "BoardOnSimulator.h"

#include "core/network/ApiClient.h"
#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

class TestBoardLive : public BoardOnSimulator {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void orderAddedAppearsAfterCoalescingDelay();
    void refusedActionRollsBackWithOneMessage();
    void deadServerTurnsStaleAndLiveOneClearsIt();
    void changedConnectionRebuildsTheBoard();
    void slowServerKeepsNoPileOfPolls();
    void slowFeedUnderAnEventStorm_data();
    void slowFeedUnderAnEventStorm();
    void connectionChangedAsAnAnswerLandsFreesNothingInUse();

private:
    // Builds the store and waits for its first load and its live channel.
    bool startBoard();
    QString addPlov();

    std::shared_ptr<KdsNotifier> m_board;
    std::shared_ptr<WsClient> m_live;
};

void TestBoardLive::init()
{
    setUpKitchen();
}

void TestBoardLive::cleanup()
{
    m_board.reset();
    m_live.reset();
    tearDownKitchen();
}

bool TestBoardLive::startBoard()
{
    m_board = m_container->read(kdsNotifierProvider);
    m_live = m_container->read(wsClientProvider);
    m_clock->advance(0); // the channel's first attempt and the first refresh
    return QTest::qWaitFor([&] { return !m_board->state().isLoading && m_live->isConnected(); }, 10'000)
        && m_board->state().lastSuccessAt.has_value();
}

QString TestBoardLive::addPlov()
{
    return m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
        .value("id")
        .toString();
}

void TestBoardLive::orderAddedAppearsAfterCoalescingDelay()
{
    QVERIFY(startBoard());
    QSignalSpy events(m_live.get(), &WsClient::events);
    const int requests = m_sim->requestCount();
    const QString first = addPlov();
    const QString second = addPlov();
    QVERIFY(!first.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return events.size() >= 2; }, 10'000));
    m_clock->advance(249);
    QTest::qWait(0);
    QCOMPARE(m_sim->requestCount(), requests);
    QVERIFY(!m_board->state().findOrder(first));
    m_clock->advance(1);
    QVERIFY(QTest::qWaitFor([&] { return m_board->state().findOrder(second) != nullptr; }, 10'000));
    QVERIFY(m_board->state().findOrder(first));
    QCOMPARE(m_sim->requestCount(), requests + 1); // one refresh for the burst
}

void TestBoardLive::refusedActionRollsBackWithOneMessage()
{
    const QString orderId = addPlov();
    QVERIFY(startBoard());
    const OrderEntity *order = m_board->state().findOrder(orderId);
    QVERIFY(order);
    const QString lineId = order->items.first().id;
    const QList<OrderEntity> before = m_board->state().orders;

    QStringList messages;
    connect(m_board.get(), &KdsNotifier::stateChanged, this, [&] {
        const QString m = m_board->errorMessageText();
        if (!m.isEmpty() && (messages.isEmpty() || messages.last() != m))
            messages << m;
    });
    m_sim->setErrorRate(100);
    auto done = m_board->setItemStatus(lineId, orderId, KitchenItemStatus::cooking);
    QCOMPARE(m_board->state().findOrder(orderId)->findItem(lineId)->status, KitchenItemStatus::cooking);
    QVERIFY(TestSupport::waitFor(done));
    QVERIFY(m_board->state().orders == before);
    QVERIFY(m_board->state().busyItemIds.isEmpty());
    QCOMPARE(messages, QStringList{QStringLiteral("Simulated server error")});
    // the board shows it once and clears it; the silent polls that fail meanwhile add none
    m_board->clearError();
    const int failures = m_board->state().consecutiveFailures;
    m_clock->advance(5'000);
    QVERIFY(QTest::qWaitFor([&] { return m_board->state().consecutiveFailures == failures + 1; }, 10'000));
    QCOMPARE(messages.size(), 1);
    QVERIFY(!m_board->state().errorMessage);
}

void TestBoardLive::deadServerTurnsStaleAndLiveOneClearsIt()
{
    QVERIFY(startBoard());
    m_sim->refuseConnections(30);
    for (int i = 1; i <= 4; ++i) {
        m_clock->advance(5'000);
        QVERIFY(QTest::qWaitFor([&] { return m_board->state().consecutiveFailures == i; }, 10'000));
    }
    QVERIFY(!m_board->isStale()); // exactly 20 s since the last success
    m_clock->advance(1);
    QVERIFY(m_board->isStale());
    QVERIFY(!m_board->state().errorMessage); // silent polls tell nobody
    m_clock->advance(10'000); // the simulator listens again at 30 s
    QVERIFY(QTest::qWaitFor([&] { return m_board->state().consecutiveFailures == 0; }, 10'000));
    QVERIFY(!m_board->isStale());
}

void TestBoardLive::changedConnectionRebuildsTheBoard()
{
    QVERIFY(startBoard());
    QVERIFY(QTest::qWaitFor([&] { return m_sim->webSocketCount() == 1; }, 10'000));
    std::weak_ptr<WsClient> oldLive = m_live;
    m_live.reset();
    m_board.reset();
    m_container->invalidate(connectionConfigProvider);
    // the old channel is closed; a new store starts loading again
    QVERIFY(QTest::qWaitFor([&] { return m_sim->webSocketCount() == 0; }, 10'000));
    QVERIFY(startBoard());
    QVERIFY(QTest::qWaitFor([&] { return m_sim->webSocketCount() == 1; }, 10'000));
}

void TestBoardLive::slowServerKeepsNoPileOfPolls()
{
    const QString orderId = addPlov();
    QVERIFY(startBoard());
    const QList<OrderEntity> shown = m_board->state().orders;
    auto feedRequests = [&] {
        int count = 0;
        for (const SimRequestRecord &r : m_sim->requestLog())
            count += r.method == QLatin1String("GET") && r.target.startsWith(QLatin1String("/api/v1/kds/orders"));
        return count;
    };
    // Answers now take a minute: the one feed request out is waited for,
    // never joined by another, until its receive limit of 30 s.
    m_sim->setResponseDelay(60'000);
    const int asked = feedRequests();
    m_clock->advance(5'000);
    QVERIFY(QTest::qWaitFor([&] { return feedRequests() == asked + 1; }, 5'000));
    for (int i = 2; i <= 5; ++i)
        m_clock->advance(5'000);
    // Qt sends at most six requests to one server at a time: a cook's action
    // still goes out at once because polls never pile up.
    const int before = m_sim->requestCount();
    (void)m_board->bumpOrder(orderId);
    QVERIFY(QTest::qWaitFor([&] { return m_sim->requestCount() == before + 1; }, 5'000));
    QCOMPARE(m_sim->lastRequestMethod(), QStringLiteral("PATCH"));
    QCOMPARE(feedRequests(), asked + 1);
    QVERIFY(!m_board->state().errorMessage);
    QCOMPARE(m_board->state().orders.size(), shown.size());
}

void TestBoardLive::slowFeedUnderAnEventStorm_data()
{
    QTest::addColumn<int>("feedMs");
    QTest::newRow("feed 0.3 s") << 300;
    QTest::newRow("feed 0.7 s") << 700;
    QTest::newRow("feed 6 s") << 6'000;
}

// Several tills and screens announce changes every 0.3 s while the feed takes
// longer than that to answer: every answer still reaches the board, a new
// ticket shows within the coalescing delay plus two feed answers, and a
// ticket the cook served never comes back from an answer sent before.
void TestBoardLive::slowFeedUnderAnEventStorm()
{
    QFETCH(int, feedMs);
    const QString served = addPlov();
    QVERIFY(startBoard());
    QVERIFY(m_board->state().findOrder(served));

    int asked = 0;
    QList<qint64> dueAt; // when each feed answer leaves the server, on the fake clock
    connect(m_sim.get(), &PosSimulator::requestHandled, this, [&](const QString &method, const QString &target) {
        if (method == QLatin1String("GET") && target.startsWith(QLatin1String("/api/v1/kds/orders"))) {
            ++asked;
            dueAt << m_clock->elapsedMs() + feedMs;
        }
    });
    int applied = 0;
    bool servedCameBack = false;
    bool servedYet = false;
    connect(m_board.get(), &KdsNotifier::feedLoaded, this, [&] { ++applied; });
    connect(m_board.get(), &KdsNotifier::stateChanged, this, [&] {
        servedCameBack = servedCameBack || (servedYet && m_board->state().findOrder(served));
    });
    QSignalSpy events(m_live.get(), &WsClient::events);

    m_sim->setFeedDelay(feedMs);
    m_sim->setEventStream(300);
    const qint64 start = m_clock->elapsedMs();
    const qint64 stormMs = std::max(20'000, 4 * feedMs);
    const qint64 changeAt = start + stormMs / 3 + 130; // mid-storm, off the event beat
    const qint64 serveAt = start + stormMs / 4 + 70;
    QString added;
    std::optional<qint64> shownAt;
    int mostOut = 0;
    for (qint64 now = start; now < start + stormMs; now += 10) {
        m_clock->advance(10);
        const qint64 t = m_clock->elapsedMs();
        // What this step set off over the sockets has landed before time moves on
        const int eventsDue = int((t - start) / 300);
        const int answersDue = int(std::count_if(dueAt.cbegin(), dueAt.cend(), [&](qint64 due) { return due <= t; }));
        // (a request the display sent has reached the server, or its delay
        // would start late on the fake clock).
        const auto landed = [&] {
            return events.size() >= eventsDue && applied >= answersDue
                && (!m_board->isFeedRequestOut() || asked > applied);
        };
        QVERIFY2(QTest::qWaitFor(landed, 10'000),
                 qPrintable(QStringLiteral("at %1 ms: %2 of %3 answers applied").arg(t - start).arg(applied).arg(answersDue)));
        QTest::qWait(0);
        mostOut = std::max(mostOut, asked - applied);
        if (!servedYet && t >= serveAt) {
            servedYet = true;
            (void)m_board->serveOrder(served);
        }
        if (added.isEmpty() && t >= changeAt)
            added = addPlov();
        if (!added.isEmpty() && !shownAt && m_board->state().findOrder(added))
            shownAt = t;
    }
    m_sim->setEventStream(0);

    QVERIFY(asked >= 3);
    QCOMPARE(mostOut, 1);                   // never more than one feed request out
    QVERIFY(asked - applied <= 1);          // every answer that came was applied
    QVERIFY(!m_board->state().errorMessage);
    QCOMPARE(m_board->state().consecutiveFailures, 0);
    QVERIFY(shownAt.has_value());
    const qint64 bound = 250 + 2 * feedMs + 16;
    QVERIFY2(*shownAt - changeAt <= bound,
             qPrintable(QStringLiteral("shown after %1 ms, bound %2 ms").arg(*shownAt - changeAt).arg(bound)));
    QVERIFY(!servedCameBack);
    QVERIFY(!m_board->state().findOrder(served));
}

// The connection changes in the very turn a bump's answer lands (another
// server saved, the display following its server): the store is only
// scheduled for deletion and goes on, in that turn, with the refresh that
// follows a bump. What it uses must still be there then, and go once the
// store has.
void TestBoardLive::connectionChangedAsAnAnswerLandsFreesNothingInUse()
{
    const QString orderId = addPlov();
    QVERIFY(startBoard());
    // Weak references keep a holder's deleter, and what it holds, alive: the
    // repository's is let go as soon as it has been looked at.
    std::weak_ptr<KdsRepository> repository = m_container->read(kdsRepositoryProvider);
    const QPointer<ApiClient> client = m_container->read(apiClientProvider).get();
    const std::weak_ptr<ConnectionConfig> config = m_container->read(connectionConfigProvider);
    const QPointer<KdsNotifier> store = m_board.get();
    std::optional<bool> keptWhileTheStoreLived;
    connect(m_board.get(), &KdsNotifier::orderBumped, this, [&] {
        m_board.reset();
        m_live.reset();
        m_container->invalidate(connectionConfigProvider);
        keptWhileTheStoreLived = store && !repository.expired() && client && !config.expired();
        repository.reset();
    });
    const int requests = m_sim->requestCount();
    (void)store->bumpOrder(orderId);
    QVERIFY(QTest::qWaitFor([&] { return store.isNull(); }, 10'000));
    QCOMPARE(keptWhileTheStoreLived, std::optional<bool>(true));
    QVERIFY(m_sim->requestCount() >= requests + 1);
    QVERIFY(QTest::qWaitFor([&] { return client.isNull() && config.expired(); }, 10'000));
}

QTEST_GUILESS_MAIN(TestBoardLive)
#include "tst_board_live.moc"
