// The live channel against the POS simulator's /ws and its fault switches.
#include "PosSimulator.h"

#include "core/network/WsClient.h"

#include "FakeScheduler.h"

#include <QTest>

// Two kinds of time meet here: heartbeat and reconnect delays run on m_clock and move when a test
// advances it, while socket traffic takes real time and arrives during qWaitFor. So a test waits
// for the socket event first and moves the clock after.
class TestWsClientSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pongsKeepItAndSilentPingsDropItAtSixtySeconds();
    void serverCloseReconnectsAtOnce();
    void refusedConnectionsBackOff();
    void registersWithDeviceAndRole();

private:
    bool connectClient();

    std::unique_ptr<FakeScheduler> m_clock;
    std::unique_ptr<PosSimulator> m_sim;
    std::unique_ptr<WsClient> m_client;
};

void TestWsClientSim::init()
{
    m_clock = std::make_unique<FakeScheduler>();
    m_sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, *m_clock);
    QVERIFY(m_sim->start());
    m_client = std::make_unique<WsClient>(m_sim->baseUrl(), QStringLiteral("dev-sim"), *m_clock);
}

void TestWsClientSim::cleanup()
{
    // Reverse order of init(): the client and the simulator were both handed the clock, so it goes
    // last.
    m_client.reset();
    m_sim.reset();
    m_clock.reset();
}

bool TestWsClientSim::connectClient()
{
    m_client->connect();
    m_clock->advance(0);
    // Asks both ends: the simulator must hold exactly one socket, so a doubled connection does not
    // pass.
    return QTest::qWaitFor([&] { return m_client->isConnected() && m_sim->webSocketCount() == 1; }, 10'000);
}

void TestWsClientSim::pongsKeepItAndSilentPingsDropItAtSixtySeconds()
{
    QVERIFY(connectClient());
    for (int i = 0; i < 6; ++i) {
        m_clock->advance(15'000);
        // Without this wait the next 15 s step could come before the pong is read and count a
        // miss. Six rounds make 90 s, well past the 60 s limit.
        QVERIFY(QTest::qWaitFor([&] { return m_client->missedPongs() == 0; }, 10'000));
    }
    QVERIFY(m_client->isConnected());
    m_sim->setSilentPings(true);
    // counted from the last pong: pings at 15, 30, 45 s go unanswered
    m_clock->advance(45'000);
    QCOMPARE(m_client->missedPongs(), 3);
    QVERIFY(m_client->isConnected());
    m_sim->setSilentPings(false);
    // Must be registered before the step that logs it; Qt Test also fails the case if the warning
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, "WS heartbeat missed → reconnect");
    m_clock->advance(15'000);
    // dropped, and the first attempt after a working connection is immediate
    QCOMPARE(m_client->attempts(), 1);
    QVERIFY(QTest::qWaitFor([&] { return m_client->isConnected(); }, 10'000));
}

void TestWsClientSim::serverCloseReconnectsAtOnce()
{
    QVERIFY(connectClient());
    m_sim->closeAllWebSockets();
    // The client has to see the close before it can schedule a reconnect; advancing earlier could
    // find nothing due.
    QVERIFY(QTest::qWaitFor([&] { return !m_client->isConnected(); }, 10'000));
    m_clock->advance(0);
    QVERIFY(QTest::qWaitFor([&] { return m_client->isConnected() && m_sim->webSocketCount() == 1; }, 10'000));
}

void TestWsClientSim::refusedConnectionsBackOff()
{
    QVERIFY(connectClient());
    m_sim->refuseConnections(60);
    QVERIFY(QTest::qWaitFor([&] { return !m_client->isConnected(); }, 10'000));
    // jitter at both ends of its range
    m_clock->setRandomValues({0.0, 0.999999, 0.0});
    m_clock->advance(0); // attempt 1 (immediate), refused
    QCOMPARE(m_client->attempts(), 1);
    const QList<qint64> waits{800, 2399, 3200}; // 1 s -20 %, 2 s +20 %, 4 s -20 %
    for (int i = 0; i < waits.size(); ++i) {
        // The refusal arrives in real time. Moving the clock before the next attempt is queued
        // would shift its due time and break the 1 ms check around it.
        QVERIFY(QTest::qWaitFor([&] { return m_client->hasPendingAttempt(); }, 10'000));
        m_clock->advance(waits[i] - 1);
        QCOMPARE(m_client->attempts(), i + 1);
        m_clock->advance(1);
        QCOMPARE(m_client->attempts(), i + 2);
    }
    // once the simulator listens again, the channel comes back and the count resets
    m_clock->advance(60'000);
    // Each poll also moves the clock 1 s, so an attempt waiting out its back-off comes due while
    // the loop runs.
    QVERIFY(QTest::qWaitFor([&] {
        m_clock->advance(1'000);
        return m_client->isConnected();
    }, 10'000));
    QCOMPARE(m_client->attempts(), 0);
}

void TestWsClientSim::registersWithDeviceAndRole()
{
    QVERIFY(connectClient());
    QCOMPARE(m_sim->webSocketDeviceIds(), QStringList{QStringLiteral("dev-sim")});
}

QTEST_GUILESS_MAIN(TestWsClientSim)
#include "tst_ws_client_sim.moc"
