// The display against the POS simulator over https and wss. A server whose
// certificate this machine does not trust is never used: no request and no
// live channel reach it. With the venue's authority trusted (here through a
// test-only default TLS configuration of this process) the board loads and
// its live channel runs over wss.
#include "PosSimulator.h"

#include "core/network/ApiClient.h"
#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include "FakeScheduler.h"
#include "TestCertificates.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::failureOf;
using TestSupport::waitFor;

// Runs the HTTP and WebSocket clients against a TLS simulator in the same process, checking both
// what the client reports and what the server counted. QtTest calls init() and cleanup() around
// each data row, so a row gets its own store, container and clock; only the certificates from
// initTestCase() are shared. A test sets up the venue's authority, calls startSimulator(), and
// only then reads providers, which find the server address, stations and sign-in already stored.
// Timers follow the fake clock while sockets need real time, so clock advances alternate with
// event-loop waits.
class TestSecureTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void untrustedServerIsNeverUsed_data();
    void untrustedServerIsNeverUsed();
    void trustedServerWorksLiveChannelIncluded();

private:
    bool startSimulator(const QString &certificate);

    QTemporaryDir m_certificateDir;
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<FakeScheduler> m_clock;
    std::unique_ptr<PosSimulator> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<AppContainer> m_container;
};

void TestSecureTransport::initTestCase()
{
    // A skip here skips the whole test case, since nothing can run without certificates.
    if (const QString missing = TestCertificates::missingTool(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));
    m_certificates = std::make_unique<TestCertificates>(m_certificateDir.path());
    QVERIFY2(m_certificates->makeVenue(), qPrintable(m_certificates->error()));
}

void TestSecureTransport::init()
{
    m_clock = std::make_unique<FakeScheduler>(QDateTime::currentDateTime());
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
    m_container = std::make_unique<AppContainer>();
    // The container only borrows the store and the clock; this fixture owns them and must keep
    // them alive longer than the container.
    m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
    m_container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(*m_clock));
}

void TestSecureTransport::cleanup()
{
    // Users go before what they use: the container borrows the store and clock, the store's file
    // lies in the temporary directory, and the simulator holds a reference to the clock, which
    // therefore goes last.
    m_container.reset();
    m_store.reset();
    m_dir.reset();
    m_sim.reset();
    m_clock.reset();
}

bool TestSecureTransport::startSimulator(const QString &certificate)
{
    PosSimulatorOptions options;
    QString error;
    if (!options.loadTls(m_certificates->certificateFile(certificate), m_certificates->keyFile(certificate), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_sim = std::make_unique<PosSimulator>(options, *m_clock);
    if (!m_sim->start(&error))
        return false;
    ConnectionConfig config(*m_store);
    // Saved only after start(), because the base URL comes from the running simulator.
    return waitFor(config.save(m_sim->baseUrl(), QStringLiteral("branch-1")))
        && waitFor(config.saveGroups({QStringLiteral("hot"), QStringLiteral("cold")}))
        && waitFor(SessionStorage(*m_store).markLoggedIn(QStringLiteral("e-1"), QStringLiteral("Aziz"),
                                                         QStringLiteral("kitchen")));
}

void TestSecureTransport::untrustedServerIsNeverUsed_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::newRow("signed by itself") << "self-signed";
    QTest::newRow("signed by an unknown authority") << "stranger-server";
    // The one row where the signing authority is trusted: checking the signature alone would
    // accept it, so this row needs the host name check.
    QTest::newRow("trusted authority, another host") << "elsewhere";
}

void TestSecureTransport::untrustedServerIsNeverUsed()
{
    QFETCH(QString, certificate);
    // Trusted here too, so a refusal is down to the served certificate and not to an empty trust
    // setup.
    const TrustedAuthority venue(m_certificates->certificate(QStringLiteral("venue")));
    QVERIFY(startSimulator(certificate));

    // The bracketed cause may be any non-empty text, so one pattern fits all three rows.
    const QRegularExpression refused(QStringLiteral("SSL handshake failed: the server's certificate is not trusted \\(.+\\)$"));
    // Must come before the request. It is also a check: QtTest fails the test if the expected
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^✗ GET /api/v1/kds/orders: ") + refused.pattern()));
    auto api = m_container->read(apiClientProvider);
    auto answer = api->get(QStringLiteral("/api/v1/kds/orders"));
    // True once the future has ended, even with an error; failureOf() then takes the error out.
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::BadCertificate);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WS connect failed: ") + refused.pattern()));
    auto live = m_container->read(wsClientProvider);
    live->connect();
    // Runs what is due now without moving time on, so a retry scheduled for later stays pending
    // for the check below.
    m_clock->advance(0);
    // Failed and waiting to try again, as for any other failure.
    QVERIFY(QTest::qWaitFor([&] { return live->hasPendingAttempt(); }, 10'000));
    QVERIFY(!live->isConnected());

    // Counted on the server's side: both handshakes broke off before any HTTP request or WebSocket
    // upgrade got through.
    QCOMPARE(m_sim->requestCount(), 0);
    QCOMPARE(m_sim->webSocketCount(), 0);
}

void TestSecureTransport::trustedServerWorksLiveChannelIncluded()
{
    const TrustedAuthority venue(m_certificates->certificate(QStringLiteral("venue")));
    QVERIFY(startSimulator(QStringLiteral("venue-server")));
    QVERIFY(m_sim->baseUrl().startsWith(QLatin1String("https://")));

    auto board = m_container->read(kdsNotifierProvider);
    auto live = m_container->read(wsClientProvider);
    m_clock->advance(0); // the channel's first attempt and the first refresh
    QVERIFY(QTest::qWaitFor([&] { return board->state().lastSuccessAt.has_value() && live->isConnected(); }, 10'000));
    QCOMPARE(m_sim->webSocketCount(), 1);

    // Watching starts before the order is added, so its event cannot slip by unseen.
    QSignalSpy events(live.get(), &WsClient::events);
    // A new order reaches the board by the live channel, not by a poll.
    const QString added = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                              .value("id")
                              .toString();
    QVERIFY(!added.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return events.size() > 0; }, 10'000));
    // Only after the event has arrived: the refetch delay starts with it, so advancing earlier
    // would leave the refetch still waiting.
    m_clock->advance(KdsNotifier::kLiveRefetchDelay);
    QVERIFY(QTest::qWaitFor([&] { return board->state().findOrder(added) != nullptr; }, 10'000));
}

QTEST_GUILESS_MAIN(TestSecureTransport)
#include "tst_secure_transport.moc"
