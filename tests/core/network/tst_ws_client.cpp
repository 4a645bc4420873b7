/*
 * Checks the parts of the channel client that need no server: how its address is derived from the
 * base URL, how long it waits after failures, and how its provider creates and replaces it. The
 * address and the waits are static functions tested by tables. The provider tests share a fixture
 * with a temporary store and a fake scheduler. As time moves only when a test advances it,
 * connect() leaves an attempt pending and no socket is opened.
 */
#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

// The channel's pure parts and its holder; the live behaviour is in
// tst_ws_client_live against a real server.
class TestWsClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void channelUrl_data();
    void channelUrl();
    void attemptUrlCarriesDeviceAndRole();
    void backoff_data();
    void backoff();
    void holderFailsBeforeSetup();
    void holderBuildsFromStoredConnection();
    void holderDisposesOldClientOnRebuild();
    void disposeIsFinalAndStopsTimers();
};

void TestWsClient::channelUrl_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http") << "http://10.0.0.5:8000" << "ws://10.0.0.5:8000/ws";
    QTest::newRow("https") << "https://pos.local" << "wss://pos.local/ws";
    QTest::newRow("HTTPS capitals") << "HTTPS://pos.local:9443" << "wss://pos.local:9443/ws";
    QTest::newRow("own path replaced") << "http://pos.local:8000/api/v1/" << "ws://pos.local:8000/ws";
    QTest::newRow("query dropped") << "http://pos.local/x?y=1" << "ws://pos.local/ws";
    // A scheme that is neither http nor https is not refused; it is treated like http.
    QTest::newRow("other scheme") << "ftp://pos.local" << "ws://pos.local/ws";
}

void TestWsClient::channelUrl()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, expected);
    QCOMPARE(WsClient::toWsUrl(baseUrl).toString(), expected);
}

void TestWsClient::attemptUrlCarriesDeviceAndRole()
{
    FakeScheduler scheduler;
    WsClient client(QStringLiteral("http://127.0.0.1:8000"), QStringLiteral("dev-1"), scheduler);
    QCOMPARE(client.attemptUrl().toString(), QStringLiteral("ws://127.0.0.1:8000/ws?deviceId=dev-1&role=kds"));
}

void TestWsClient::backoff_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<double>("random");
    QTest::addColumn<qint64>("expectedMs");
    QTest::newRow("no failures: at once") << 0 << 0.0 << qint64(0);
    // The wait starts at 1000 ms and doubles with each failure. The random number shifts it by up
    // to 20 percent either way: 0.5 changes nothing and 0 takes off the most, so the third failure
    // gives 4000 - 800 = 3200.
    QTest::newRow("1, no jitter") << 1 << 0.5 << qint64(1000);
    QTest::newRow("1, -20%") << 1 << 0.0 << qint64(800);
    QTest::newRow("2, no jitter") << 2 << 0.5 << qint64(2000);
    QTest::newRow("3, lowest") << 3 << 0.0 << qint64(3200);
    QTest::newRow("3, highest") << 3 << 0.999999 << qint64(4799);
    QTest::newRow("5") << 5 << 0.5 << qint64(16000);
    // The sixth failure would give 32000 and is cut to 30000. Jitter comes after the cap, so a
    // wait can exceed it: 30000 + 5999 = 35999 in the highest row below.
    QTest::newRow("6 capped") << 6 << 0.5 << qint64(30000);
    QTest::newRow("10, lowest") << 10 << 0.0 << qint64(24000);
    QTest::newRow("10, highest") << 10 << 0.999999 << qint64(35999);
    // Doubling 999 times would overflow an integer, so the result has to settle at the cap for any
    // large count.
    QTest::newRow("many, no overflow") << 1000 << 0.5 << qint64(30000);
    // jitter truncates toward zero: 1000 * 0.2 * (2 * 0.7501 - 1) = 100.04
    QTest::newRow("jitter truncated") << 1 << 0.7501 << qint64(1100);
}

void TestWsClient::backoff()
{
    QFETCH(int, attempts);
    QFETCH(double, random);
    QFETCH(qint64, expectedMs);
    QCOMPARE(WsClient::backoffFor(attempts, random).count(), expectedMs);
}

namespace {

// The order of the members matters. The store needs the directory when it is opened, and
// destruction runs backwards, so the container goes first, while the store and scheduler it merely
// borrows still exist.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("p.json"));
    FakeScheduler scheduler;
    AppContainer container;

    Fixture()
    {
        container.overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container.overrideWith(schedulerProvider, borrowHolder<Scheduler>(scheduler));
    }
};

} // namespace

void TestWsClient::holderFailsBeforeSetup()
{
    Fixture f;
    // Caught by hand because the message is checked too; QFAIL covers the case where nothing is
    // thrown.
    try {
        f.container.read(wsClientProvider);
        QFAIL("expected a StateError");
    } catch (const StateError &e) {
        QCOMPARE(e.message(), QStringLiteral("wsClient requested before setup completed"));
    }
    // An empty stored base URL counts as none.
    (void)f.store->setString(ConnectionConfig::kBaseUrl, QString());
    // Makes the next read go by the changed store.
    f.container.invalidate(connectionConfigProvider);
    QVERIFY_THROWS_EXCEPTION(StateError, f.container.read(wsClientProvider));
}

void TestWsClient::holderBuildsFromStoredConnection()
{
    Fixture f;
    (void)f.store->setString(ConnectionConfig::kBaseUrl, QStringLiteral("https://pos.local:9443"));
    auto client = f.container.read(wsClientProvider);
    QCOMPARE(client->channelUrl().toString(), QStringLiteral("wss://pos.local:9443/ws"));
    // The test stores no device id, yet the configuration supplies one, and the client must send
    // that same id.
    const QString deviceId = f.container.read(connectionConfigProvider)->kdsDeviceId();
    QVERIFY(!deviceId.isEmpty());
    QVERIFY(client->attemptUrl().toString().contains(QStringLiteral("deviceId=") + deviceId));
    QCOMPARE(f.container.read(wsClientProvider), client);
}

void TestWsClient::holderDisposesOldClientOnRebuild()
{
    Fixture f;
    (void)f.store->setString(ConnectionConfig::kBaseUrl, QStringLiteral("http://127.0.0.1:1"));
    auto first = f.container.read(wsClientProvider);
    first->connect();
    QVERIFY(first->hasPendingAttempt());
    (void)f.store->setString(ConnectionConfig::kBaseUrl, QStringLiteral("http://127.0.0.1:2"));
    // Only the configuration is invalidated, but the client built from it must follow: it is
    // disposed right away, before a new one is asked for.
    f.container.invalidate(connectionConfigProvider);
    QVERIFY(first->isDisposed());
    QVERIFY(!first->hasPendingAttempt());
    auto second = f.container.read(wsClientProvider);
    QVERIFY(second != first);
    QCOMPARE(second->channelUrl().port(), 2);
    QVERIFY(!second->isDisposed());
}

void TestWsClient::disposeIsFinalAndStopsTimers()
{
    FakeScheduler scheduler;
    WsClient client(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("d"), scheduler);
    client.connect();
    // Even the first attempt goes through the scheduler, so one timer is active and dispose has to
    // remove it.
    QCOMPARE(scheduler.activeTimerCount(), 1);
    QVERIFY(TestSupport::waitFor(client.dispose()));
    QCOMPARE(scheduler.activeTimerCount(), 0);
    client.connect(); // after dispose: nothing is scheduled
    // A minute is longer than the longest wait of 35,999 ms, so any attempt still scheduled would
    // have run by now.
    scheduler.advance(60'000);
    QCOMPARE(client.attempts(), 0);
    QCOMPARE(scheduler.activeTimerCount(), 0);
}

QTEST_GUILESS_MAIN(TestWsClient)
#include "tst_ws_client.moc"
