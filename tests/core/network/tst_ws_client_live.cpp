/*
 * Runs the channel client against a server in the same process to check connecting, event
 * delivery, heartbeat, reconnecting and disposal. Two clocks are at work: the client's timers move
 * only when a test advances the scheduler, while socket traffic needs real turns of the event
 * loop. A test therefore advances fake time to trigger something and then waits for its effect on
 * either end. Doing both in the right order is what lets it look at states in between, such as a
 * pending reconnect.
 */
#include "core/network/WsClient.h"

#include "FakeScheduler.h"
#include "LocalWsServer.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The channel against a real WebSocket server on 127.0.0.1; the client's own
// timers run on fake time, the socket I/O is awaited on the event loop.
class TestWsClientLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void connectsWithDeviceAndRole();
    void publishesEventsAndSkipsTheRest_data();
    void publishesEventsAndSkipsTheRest();
    void everyListenerGetsEachEvent();
    void answeredPingsKeepTheConnection();
    void silentServerIsDroppedAtSixtySeconds();
    void serverCloseReconnectsAtOnce();
    void refusedPortBacksOff();
    void disposeClosesWithNormalCode();
    void disposeCancelsPendingReconnect();

private:
    bool connectClient();

    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<LocalWsServer> m_server;
    std::unique_ptr<WsClient> m_client;
};

void TestWsClientLive::init()
{
    m_scheduler = std::make_unique<FakeScheduler>();
    m_server = std::make_unique<LocalWsServer>();
    QVERIFY(m_server->listen());
    // Built after the server listens, because the port in its address is not known earlier.
    m_client = std::make_unique<WsClient>(m_server->baseUrl(), QStringLiteral("dev-7"), *m_scheduler);
}

// The client goes first: it was given a reference to the scheduler and may still be connected to
// the server.
void TestWsClientLive::cleanup()
{
    m_client.reset();
    m_server.reset();
    m_scheduler.reset();
}

// connect() only schedules the attempt, and advancing by 0 starts it. Both ends are awaited, since
// the client may see the connection before the server has taken the socket, and a text sent then
// would reach nobody.
bool TestWsClientLive::connectClient()
{
    m_client->connect();
    m_scheduler->advance(0);
    return QTest::qWaitFor([&] { return m_client->isConnected() && m_server->openCount() == 1; }, 5000);
}

void TestWsClientLive::connectsWithDeviceAndRole()
{
    // Registered before connecting, as the message comes with the attempt; the test fails if it
    // never appears.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^WS connect attempt #1 → ws://127\\.0\\.0\\.1:\\d+/ws\\?deviceId=dev-7&role=kds$")));
    QVERIFY(connectClient());
    QCOMPARE(m_server->requests().size(), 1);
    const QUrl url = m_server->requests().first();
    QCOMPARE(url.path(), QStringLiteral("/ws"));
    QCOMPARE(url.query(), QStringLiteral("deviceId=dev-7&role=kds"));
    // The log called this attempt 1, but a successful connection sets the count back to 0.
    QCOMPARE(m_client->attempts(), 0);
}

void TestWsClientLive::publishesEventsAndSkipsTheRest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("published");
    QTest::newRow("order event") << R"({"type":"order.created","payload":{"id":"o1"}})" << "order.created";
    QTest::newRow("other event") << R"({"type":"menu.updated"})" << "menu.updated";
    // An empty second column means that no event may be published.
    QTest::newRow("pong") << R"({"type":"pong"})" << "";
    QTest::newRow("array") << R"([{"type":"order.created"}])" << "";
    QTest::newRow("no type") << R"({"payload":{}})" << "";
    QTest::newRow("type not text") << R"({"type":5})" << "";
    QTest::newRow("not JSON") << "order.created" << "";
}

void TestWsClientLive::publishesEventsAndSkipsTheRest()
{
    QFETCH(QString, text);
    QFETCH(QString, published);
    QVERIFY(connectClient());
    QStringList types;
    QObject::connect(m_client.get(), &WsClient::events, this, [&](const KdsWsEvent &e) { types << e.type; });
    // Only the text that is not JSON is expected to log this. Registering it for the other rows
    // would fail them, because an expected message that never comes is a failure.
    if (text == QLatin1String("order.created"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WS decode failed: ")));
    // A well-formed event in a binary frame goes ahead of each row. Its type must not turn up in
    // the list, so binary frames are ignored whatever they hold.
    m_server->sendBinary(R"({"type":"order.binary"})");
    m_server->sendText(text);
    // A marker behind the message under test proves it was processed, and
    // that the connection survived it.
    m_server->sendText(QStringLiteral(R"({"type":"marker"})"));
    QVERIFY(QTest::qWaitFor([&] { return types.contains(QStringLiteral("marker")); }, 5000));
    types.removeAll(QStringLiteral("marker"));
    QCOMPARE(types, published.isEmpty() ? QStringList() : QStringList{published});
    QVERIFY(m_client->isConnected());
}

void TestWsClientLive::everyListenerGetsEachEvent()
{
    QVERIFY(connectClient());
    QSignalSpy a(m_client.get(), &WsClient::events);
    QSignalSpy b(m_client.get(), &WsClient::events);
    m_server->sendText(QStringLiteral(R"({"type":"order.updated"})"));
    QVERIFY(QTest::qWaitFor([&] { return a.size() == 1; }, 5000));
    // Needs no wait of its own: both spies are served by the same emit, so once one has the event
    // the other has it too.
    QCOMPARE(b.size(), 1);
}

void TestWsClientLive::answeredPingsKeepTheConnection()
{
    QVERIFY(connectClient());
    // Eight ticks of 15 s make 120 s, twice the time after which a silent server is dropped. Each
    // pong is awaited before fake time moves on; otherwise unanswered pings would pile up although
    // the server replies.
    for (int tick = 1; tick <= 8; ++tick) {
        m_scheduler->advance(15'000);
        QVERIFY(QTest::qWaitFor([&] { return m_server->pings() == tick && m_client->missedPongs() == 0; }, 5000));
    }
    QVERIFY(m_client->isConnected());
    QCOMPARE(m_server->connectionCount(), 1);
}

void TestWsClientLive::silentServerIsDroppedAtSixtySeconds()
{
    m_server->setAnswerPings(false);
    QVERIFY(connectClient());
    // Pings go out at 15, 30 and 45 s, and each counts as missed until a pong arrives. At 60 s
    // three are open, so the client drops the connection instead of sending a fourth.
    m_scheduler->advance(45'000);
    QVERIFY(QTest::qWaitFor([&] { return m_server->pings() == 3; }, 5000));
    QCOMPARE(m_client->missedPongs(), 3);
    QVERIFY(m_client->isConnected());
    m_scheduler->advance(14'999);
    QVERIFY(m_client->isConnected());
    QTest::ignoreMessage(QtWarningMsg, "WS heartbeat missed → reconnect");
    m_scheduler->advance(1);
    QCOMPARE(m_server->pings(), 3);
    // The first reconnect after a working connection is immediate: already made.
    QCOMPARE(m_client->attempts(), 1);
    QVERIFY(QTest::qWaitFor([&] { return m_client->isConnected() && m_server->connectionCount() == 2; }, 5000));
}

void TestWsClientLive::serverCloseReconnectsAtOnce()
{
    QVERIFY(connectClient());
    m_server->closeAll();
    QVERIFY(QTest::qWaitFor([&] { return !m_client->isConnected(); }, 5000));
    // Fake time has not moved since the close, so the reconnect is still waiting and can be seen
    // here. Its wait is zero, so advancing by 0 is enough to start it.
    QVERIFY(m_client->hasPendingAttempt());
    m_scheduler->advance(0);
    QVERIFY(QTest::qWaitFor([&] { return m_client->isConnected() && m_server->openCount() == 1; }, 5000));
    QCOMPARE(m_server->connectionCount(), 2);
}

void TestWsClientLive::refusedPortBacksOff()
{
    // A port that nothing listens on: bind one, note it, release it.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    // The shared client is never connected in this test, so the random values and timers of the
    // scheduler are used by this one alone.
    WsClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("d"), *m_scheduler);
    // Lowest jitter on the first waits, highest on the later ones.
    m_scheduler->setRandomValues({0.0, 0.0, 0.0, 0.999999, 0.999999});
    // The base waits are 1000, 2000, 4000, 8000 and 16000 ms. The first three lose 20 percent; the
    // last two gain just under 20, cut to whole milliseconds: 8000 + 1599 = 9599.
    const QList<qint64> expectedWaits{800, 1600, 3200, 9599, 19199};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WS connect failed: ")));
    client.connect();
    m_scheduler->advance(0);
    for (int i = 0; i < expectedWaits.size(); ++i) {
        QCOMPARE(client.attempts(), i + 1);
        QVERIFY2(QTest::qWaitFor([&] { return client.hasPendingAttempt(); }, 5000), "the attempt did not fail");
        // Has to be registered before the advance that starts the next attempt. After the last
        // wait it is left out, because that attempt may fail or may already reach the late server.
        if (i + 1 < expectedWaits.size())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WS connect failed: ")));
        // Stops one millisecond short to show that nothing starts early; the next millisecond
        // starts the attempt.
        m_scheduler->advance(expectedWaits[i] - 1);
        QCOMPARE(client.attempts(), i + 1);
        m_scheduler->advance(1);
        QCOMPARE(client.attempts(), i + 2);
    }
    // The server comes up on that port: the next attempt connects and resets the count.
    LocalWsServer late;
    QVERIFY(late.listen(port));
    QVERIFY(QTest::qWaitFor([&] { return client.hasPendingAttempt() || client.isConnected(); }, 5000));
    // The sixth attempt started before the server was listening, so it may be refused or get
    // through. If refused, 36,000 ms is more than the longest possible wait of 35,999 ms and
    // brings on the next one.
    if (!client.isConnected()) {
        m_scheduler->advance(36'000);
        QVERIFY(QTest::qWaitFor([&] { return client.isConnected(); }, 5000));
    }
    QCOMPARE(client.attempts(), 0);
}

void TestWsClientLive::disposeClosesWithNormalCode()
{
    QVERIFY(connectClient());
    QSignalSpy events(m_client.get(), &WsClient::events);
    QVERIFY(TestSupport::waitFor(m_client->dispose()));
    QVERIFY(QTest::qWaitFor([&] { return !m_server->closeCodes().isEmpty(); }, 5000));
    // 1000 is the WebSocket code for a normal closure, which shows that the client said goodbye
    // and did not just drop the socket.
    QCOMPARE(m_server->closeCodes(), QList<int>{1000});
    m_server->sendText(QStringLiteral(R"({"type":"order.created"})"));
    m_scheduler->advance(60'000);
    // Gives anything still queued a turn of the event loop before the checks that nothing came.
    QTest::qWait(0);
    QCOMPARE(events.size(), 0);
    QCOMPARE(m_scheduler->activeTimerCount(), 0);
}

void TestWsClientLive::disposeCancelsPendingReconnect()
{
    QVERIFY(connectClient());
    m_server->closeAll();
    QVERIFY(QTest::qWaitFor([&] { return m_client->hasPendingAttempt(); }, 5000));
    (void)m_client->dispose();
    // The cancelled reconnect had no wait left, so this would start it at once if dispose had not
    // removed it.
    m_scheduler->advance(60'000);
    QTest::qWait(0);
    QCOMPARE(m_server->connectionCount(), 1);
    QVERIFY(!m_client->isConnected());
}

QTEST_GUILESS_MAIN(TestWsClientLive)
#include "tst_ws_client_live.moc"
