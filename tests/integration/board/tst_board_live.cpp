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
    // Answers now take a minute: six polls go out and none is answered
    // within its receive limit of 30 s.
    m_sim->setResponseDelay(60'000);
    for (int i = 1; i <= 6; ++i) {
        const int before = feedRequests();
        m_clock->advance(5'000);
        QVERIFY(QTest::qWaitFor([&] { return feedRequests() == before + 1; }, 5'000));
    }
    // Qt sends at most six requests to one server at a time: a cook's action
    // still goes out at once because the superseded polls were given up.
    const int before = m_sim->requestCount();
    (void)m_board->bumpOrder(orderId);
    QVERIFY(QTest::qWaitFor([&] { return m_sim->requestCount() == before + 1; }, 5'000));
    QCOMPARE(m_sim->lastRequestMethod(), QStringLiteral("PATCH"));
    QVERIFY(!m_board->state().errorMessage);
    QCOMPARE(m_board->state().orders.size(), shown.size());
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
