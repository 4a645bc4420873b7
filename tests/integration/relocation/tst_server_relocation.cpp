// Following the POS server to a new address: the advertisement is scripted,
// the health checks are real requests (over http, or https with certificates
// made for the test) to simulators on 127.0.0.1, and the watch runs on fake
// time.
#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "features/setup/data/ServerHealthCheck.h"
#include "TestCertificates.h"
#include "features/setup/data/ServerRelocation.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Lets a QVariant hold the server: QSignalSpy records signal arguments as QVariants, and the tests
// read them back with value<DiscoveredServer>().
Q_DECLARE_METATYPE(DiscoveredServer)

namespace {

class ListedDiscovery final : public DnsSdDiscovery {
public:
    // Read afresh at each services() call, so a test can change what is advertised while a watch
    // is running.
    QList<DnsSdService> list;
    QList<DnsSdService> services() const override { return list; }
};

// The advertisements the test puts up; one shared list for every browse.
class ListedBrowser final : public DnsSdBrowser {
public:
    // The same object is handed to each browse, so a change to current->list reaches a watch that
    // started earlier.
    std::shared_ptr<ListedDiscovery> current = std::make_shared<ListedDiscovery>();
    // Starts minus stops: 1 while one browse is open, and 0 once each start has been matched by a
    // stop.
    int running = 0;
    QFuture<std::shared_ptr<DnsSdDiscovery>> startDiscovery(const QString &, DnsSdBrowseOptions) override
    {
        ++running;
        return readyFuture(std::shared_ptr<DnsSdDiscovery>(current));
    }
    QFuture<void> stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &) override
    {
        --running;
        return readyFuture();
    }
};

// An advertisement on the loopback address. The branch goes in as UTF-8 bytes under "branchId",
// and it is what the watch compares with the stored branch.
DnsSdService advert(quint16 port, const QString &branch)
{
    return DnsSdService{QStringLiteral("POS"), port, QList<QHostAddress>{QHostAddress::LocalHost},
                        QMap<QString, std::optional<QByteArray>>{{"branchId", branch.toUtf8()}}};
}

// Gives a port where nothing listens: listen() without a port lets the system pick a free one, its
// number is read, and the probe's destructor closes it on return.
quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

// The warnings of one logger while it lives; every message still reaches the
// test's own handler.
class LoggedWarnings {
public:
    // Keep one instance alive at a time. The state is static because the handler is a bare
    // function pointer; a second instance would save handle() as its own predecessor, and handle()
    // would then call itself without end. Lines from an earlier instance are cleared, so counts
    // start at zero.
    explicit LoggedWarnings(const char *category)
    {
        s_category = category;
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings() { qInstallMessageHandler(s_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The names are compared by content, since the category pointer in the context need not be
        // the one passed to the constructor.
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines.append(message);
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline const char *s_category = nullptr;
    static inline QStringList s_lines;
};

} // namespace

// Each test puts advertisements in a ListedBrowser, gives a ServerRelocation a probe that makes
// real health checks, and watches its moved and passedOver signals. Two kinds of time are
// involved: qWaitFor() waits in real time for sockets to answer, while m_clock.advance() moves the
// fake time that polls and pauses run on. A test therefore waits for the outcome of one look
// before it advances the clock to the next.
class TestServerRelocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsOnlyTheSameServerAtANewAddress_data();
    void followsOnlyTheSameServerAtANewAddress();
    void aServerThatComesUpLaterIsFollowed();
    void stopEndsTheBrowse();
    void followedOverHttpsOnlyWhereTrusted_data();
    void followedOverHttpsOnlyWhereTrusted();
    void anImpostorAdvertisedFirstIsPassedOver();

private:
    // A simulator serving this certificate over https; plain http when empty.
    std::unique_ptr<PosSimulator> serving(const QString &certificate);
    bool makeCertificates();

    // One clock for the whole class, not reset between tests, so tests should rely on how far they
    // advance it and not on its absolute time.
    FakeScheduler m_clock;
    QTemporaryDir m_certificateDir;
    // Null until makeCertificates() has succeeded, then kept for the later rows and tests.
    // Declared after the directory its files are in, so it is destroyed first.
    std::unique_ptr<TestCertificates> m_certificates;
};

void TestServerRelocation::followsOnlyTheSameServerAtANewAddress_data()
{
    QTest::addColumn<QString>("storedBranch");
    QTest::addColumn<QString>("advertisedBranch");
    QTest::addColumn<bool>("storedAnswers");
    QTest::addColumn<bool>("newAnswers");
    // True in just one row: the branches match, the stored address is dead and the new one
    // answers. Each of the other rows breaks one of these conditions.
    QTest::addColumn<bool>("follows");
    QTest::newRow("moved: same branch, old address dead, new one answers") << "branch-1" << "branch-1" << false << true << true;
    QTest::newRow("another branch is never taken") << "branch-1" << "branch-2" << false << true << false;
    QTest::newRow("the stored server still answers") << "branch-1" << "branch-1" << true << true << false;
    QTest::newRow("the new address does not answer") << "branch-1" << "branch-1" << false << false << false;
    QTest::newRow("no branch stored: nothing to tell servers apart") << "" << "branch-1" << false << true << false;
}

void TestServerRelocation::followsOnlyTheSameServerAtANewAddress()
{
    QFETCH(QString, storedBranch);
    QFETCH(QString, advertisedBranch);
    QFETCH(bool, storedAnswers);
    QFETCH(bool, newAnswers);
    QFETCH(bool, follows);

    PosSimulator stored({}, m_clock);
    QVERIFY(stored.start());
    // The stored simulator runs in every row; when it should not answer, the watch is given a dead
    // port instead of its address.
    const QString storedUrl = storedAnswers ? stored.baseUrl() : QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    PosSimulator moved({}, m_clock);
    QVERIFY(moved.start());
    const quint16 newPort = newAnswers ? moved.port() : deadPort();

    auto browser = std::make_shared<ListedBrowser>();
    browser->current->list = {advert(newPort, advertisedBranch)};
    ServerHealthCheck health(m_clock);
    // The lambda refers to health, so health is declared first and outlives the relocation that
    // calls it. The same order is kept in the other tests.
    ServerRelocation relocation(browser, [&](const QString &url) { return health.probe(url); }, m_clock);
    // The spies are connected before watch(), so a signal sent early is not missed.
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    relocation.watch(storedUrl, storedBranch);

    if (follows) {
        QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
        const auto server = followed.first().first().value<DiscoveredServer>();
        QCOMPARE(server.baseUrl, QStringLiteral("http://127.0.0.1:%1").arg(newPort));
        QCOMPARE(server.branchId, std::optional<QString>(storedBranch));
        // Following ends the job: the watch is over and its browse has been stopped.
        QVERIFY(!relocation.isWatching());
        QCOMPARE(browser->running, 0);
        return;
    }
    // passedOver is expected for a server of the stored branch that was looked at and not taken,
    // whether because the stored one still answers or because the new one is dead. Another branch,
    // or no stored branch, gives no candidate at all.
    if (!storedBranch.isEmpty() && advertisedBranch == storedBranch) {
        // Looked at, with real health checks, and passed over.
        QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == 1; }, 10'000));
    } else {
        // Nothing should happen, so there is no signal to wait for; two recheck periods pass
        // instead, and the spies must stay empty.
        m_clock.advance(ServerRelocation::kRecheckAfter * 2);
        QCoreApplication::processEvents();
        QCOMPARE(passedOver.size(), 0);
    }
    QCOMPARE(followed.size(), 0);
    // Passing a server over leaves the watch running, while without a stored branch there is no
    // watch to begin with.
    QCOMPARE(relocation.isWatching(), !storedBranch.isEmpty());
}

void TestServerRelocation::aServerThatComesUpLaterIsFollowed()
{
    auto browser = std::make_shared<ListedBrowser>();
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.probe(url); }, m_clock);
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    const QString storedUrl = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    // Nothing is advertised yet, so the watch starts with an empty list.
    relocation.watch(storedUrl, "branch-1");

    // Advertised while it refuses connections: looked at once, found dead.
    PosSimulator later({}, m_clock);
    QVERIFY(later.start());
    const quint16 port = later.port();
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    // Refuses for 60 s of the fake clock, so the server stays down until the test advances that
    // far.
    later.refuseConnections(60);
    browser->current->list = {advert(port, "branch-1")};
    // One poll interval is enough for the running browse to notice the new advertisement.
    m_clock.advance(ServerRelocation::kPollInterval);
    // The failed look must be over before the clock moves on, or its health check might find the
    // server already up.
    QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == 1; }, 10'000));
    // Up again; the next look after the pause takes it.
    m_clock.advance(60'000);
    // The 60 s end the refusal and also outlast the pause before the next look.
    QVERIFY(!later.isRefusing());
    QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
    QCOMPARE(followed.first().first().value<DiscoveredServer>().baseUrl, later.baseUrl());
}

void TestServerRelocation::stopEndsTheBrowse()
{
    auto browser = std::make_shared<ListedBrowser>();
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.probe(url); }, m_clock);
    relocation.watch("http://127.0.0.1:1", "branch-1");
    // Waits until the browse is open, so the counts below start from a known 1.
    QVERIFY(QTest::qWaitFor([&] { return browser->running == 1; }, 5'000));
    relocation.watch("http://127.0.0.1:1", "branch-1"); // the same watch carries on
    // A second browse would make this 2.
    QCOMPARE(browser->running, 1);
    relocation.stop();
    // Checked without returning to the event loop: stop() must end the browse before it returns.
    QCOMPARE(browser->running, 0);
    QVERIFY(!relocation.isWatching());
}

// Makes the certificates once and reuses them. The member is set only after success, so a failed
// attempt is tried again by the next caller, and false means there is nothing to use.
bool TestServerRelocation::makeCertificates()
{
    if (m_certificates)
        return true;
    auto certificates = std::make_unique<TestCertificates>(m_certificateDir.path());
    if (!certificates->makeVenue()) {
        qWarning("%s", qPrintable(certificates->error()));
        return false;
    }
    m_certificates = std::move(certificates);
    return true;
}

// Returns null after logging the reason, so callers must check the result. A certificate name
// needs a successful makeCertificates() first, because m_certificates is dereferenced; an empty
// name never gets that far.
std::unique_ptr<PosSimulator> TestServerRelocation::serving(const QString &certificate)
{
    PosSimulatorOptions options;
    QString error;
    if (!certificate.isEmpty()
        && !options.loadTls(m_certificates->certificateFile(certificate), m_certificates->keyFile(certificate), &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    auto sim = std::make_unique<PosSimulator>(options, m_clock);
    if (!sim->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return sim;
}

void TestServerRelocation::followedOverHttpsOnlyWhereTrusted_data()
{
    QTest::addColumn<QString>("storedScheme");
    QTest::addColumn<QString>("served"); // the certificate the advertised server shows; "" for plain http
    QTest::addColumn<QString>("followedTo"); // the scheme followed to; "" when not followed
    QTest::addColumn<QString>("warning");    // what the one warning says; "" for none

    QTest::newRow("https: a certificate trusted for that address") << "https" << "venue-server" << "https" << "";
    QTest::newRow("https: signed by itself") << "https" << "self-signed" << "" << "certificate is not trusted";
    QTest::newRow("https: an unknown authority") << "https" << "stranger-server" << "" << "certificate is not trusted";
    // The authority is the trusted one here, but the certificate was made out to a different host,
    // and that alone must be enough to refuse it.
    QTest::newRow("https: the venue's certificate for another host")
        << "https" << "elsewhere" << "" << "certificate is not trusted";
    // A server stored with https must not be swapped for one on plain http, even if the branch
    // matches.
    QTest::newRow("https: the new address speaks plain http only") << "https" << "" << "" << "does not answer over https";
    QTest::newRow("http: followed over http as before") << "http" << "" << "http" << "";
    // The probe keeps to the stored scheme, so this server does not answer it; no certificate was
    // judged and no warning is due.
    QTest::newRow("http: an address that speaks only https is passed over quietly")
        << "http" << "venue-server" << "" << "";
}

// The stored address is dead and the branch's server is advertised on
// another port. It is looked at again every 10 s for a minute: a refusal is
// said once, not once per look.
void TestServerRelocation::followedOverHttpsOnlyWhereTrusted()
{
    QFETCH(QString, storedScheme);
    QFETCH(QString, served);
    QFETCH(QString, followedTo);
    QFETCH(QString, warning);
    // Checked before any certificate is made, so a machine without the tool skips the test instead
    // of failing it.
    if (const QString missing = TestCertificates::missingTool(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));
    QVERIFY(makeCertificates());
    // The authority against which the rows' certificates are judged; it is set up before watch()
    // makes the first probe.
    const TrustedAuthority venue(m_certificates->certificate(QStringLiteral("venue")));

    const std::unique_ptr<PosSimulator> advertised = serving(served);
    QVERIFY(advertised);
    auto browser = std::make_shared<ListedBrowser>();
    browser->current->list = {advert(advertised->port(), "branch-1")};
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.probe(url); }, m_clock);
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    // Installed before watch() so that the warning of the first look is counted too.
    const LoggedWarnings warnings("kds.discovery");
    relocation.watch(QStringLiteral("%1://127.0.0.1:%2").arg(storedScheme).arg(deadPort()), "branch-1");

    if (!followedTo.isEmpty()) {
        QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
        // The address followed has the stored scheme and the advertised port, and a successful
        // move gives no warning.
        QCOMPARE(followed.first().first().value<DiscoveredServer>().baseUrl,
                 QStringLiteral("%1://127.0.0.1:%2").arg(followedTo).arg(advertised->port()));
        QCOMPARE(warnings.lines(), QStringList());
        return;
    }
    for (int look = 1; look <= 6; ++look) {
        // The exact count matters: two signals from one look would overshoot it and let the wait
        // run out.
        QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == look; }, 10'000));
        // The address reported is the one that was tried, with the stored scheme, even where the
        // server speaks the other one.
        QCOMPARE(passedOver.last().first().toString(),
                 QStringLiteral("%1://127.0.0.1:%2").arg(storedScheme).arg(advertised->port()));
        // Starts the next look. Six rounds of 10 s make up the minute.
        m_clock.advance(ServerRelocation::kRecheckAfter);
    }
    QCOMPARE(followed.size(), 0);
    QVERIFY(relocation.isWatching());
    if (warning.isEmpty()) {
        QCOMPARE(warnings.lines(), QStringList());
        return;
    }
    // Six looks have been made by now, and there is still just one warning.
    QCOMPARE(warnings.lines().size(), 1);
    QVERIFY2(warnings.lines().first().contains(warning), qPrintable(warnings.lines().first()));
    QVERIFY(warnings.lines().first().contains(QStringLiteral("https://127.0.0.1:%1").arg(advertised->port())));
    // The plain http row is left out, as it has no certificate that could be refused.
    if (!served.isEmpty())
        QCOMPARE(advertised->requestCount(), 0); // refused before any request reached it
}

// Two advertisements of the branch at once: a device with a certificate of
// its own listed first, the venue's server second. The device is passed over
// with one warning, the server is followed.
void TestServerRelocation::anImpostorAdvertisedFirstIsPassedOver()
{
    if (const QString missing = TestCertificates::missingTool(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));
    QVERIFY(makeCertificates());
    const TrustedAuthority venue(m_certificates->certificate(QStringLiteral("venue")));
    const std::unique_ptr<PosSimulator> impostor = serving(QStringLiteral("self-signed"));
    const std::unique_ptr<PosSimulator> server = serving(QStringLiteral("venue-server"));
    QVERIFY(impostor && server);

    auto browser = std::make_shared<ListedBrowser>();
    // The order matters: the device has to be met first for the test to show that the watch gets
    // past it.
    browser->current->list = {advert(impostor->port(), "branch-1"), advert(server->port(), "branch-1")};
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.probe(url); }, m_clock);
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    const LoggedWarnings warnings("kds.discovery");
    relocation.watch(QStringLiteral("https://127.0.0.1:%1").arg(deadPort()), "branch-1");

    // The first look ends with the device refused. The wait makes sure of that before the clock
    // moves to the next look.
    QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == 1; }, 10'000));
    m_clock.advance(ServerRelocation::kPollInterval); // the next look takes the second
    QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
    QCOMPARE(followed.first().first().value<DiscoveredServer>().baseUrl, server->baseUrl());
    QCOMPARE(warnings.lines().size(), 1);
    // The warning must name the device's address and not the venue server's.
    QVERIFY(warnings.lines().first().contains(QStringLiteral("https://127.0.0.1:%1").arg(impostor->port())));
    // The connection is given up over the certificate, so the device never receives a request.
    QCOMPARE(impostor->requestCount(), 0);
}

QTEST_MAIN(TestServerRelocation)
#include "tst_server_relocation.moc"
