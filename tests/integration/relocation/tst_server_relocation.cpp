// Following the POS server to a new address: the advertisement is scripted,
// the health checks are real requests to simulators on 127.0.0.1, and the
// watch runs on fake time.
#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "ServerHealthCheck.h"
#include "features/setup/data/ServerRelocation.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

Q_DECLARE_METATYPE(DiscoveredServer)

namespace {

class ListedDiscovery final : public DnsSdDiscovery {
public:
    QList<DnsSdService> list;
    QList<DnsSdService> services() const override { return list; }
};

// The advertisements the test puts up; one shared list for every browse.
class ListedBrowser final : public DnsSdBrowser {
public:
    std::shared_ptr<ListedDiscovery> current = std::make_shared<ListedDiscovery>();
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

DnsSdService advert(quint16 port, const QString &branch)
{
    return DnsSdService{QStringLiteral("POS"), port, QList<QHostAddress>{QHostAddress::LocalHost},
                        QMap<QString, std::optional<QByteArray>>{{"branchId", branch.toUtf8()}}};
}

quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

class TestServerRelocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsOnlyTheSameServerAtANewAddress_data();
    void followsOnlyTheSameServerAtANewAddress();
    void aServerThatComesUpLaterIsFollowed();
    void stopEndsTheBrowse();

private:
    FakeScheduler m_clock;
};

void TestServerRelocation::followsOnlyTheSameServerAtANewAddress_data()
{
    QTest::addColumn<QString>("storedBranch");
    QTest::addColumn<QString>("advertisedBranch");
    QTest::addColumn<bool>("storedAnswers");
    QTest::addColumn<bool>("newAnswers");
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
    const QString storedUrl = storedAnswers ? stored.baseUrl() : QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    PosSimulator moved({}, m_clock);
    QVERIFY(moved.start());
    const quint16 newPort = newAnswers ? moved.port() : deadPort();

    auto browser = std::make_shared<ListedBrowser>();
    browser->current->list = {advert(newPort, advertisedBranch)};
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.isHealthy(url); }, m_clock);
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    relocation.watch(storedUrl, storedBranch);

    if (follows) {
        QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
        const auto server = followed.first().first().value<DiscoveredServer>();
        QCOMPARE(server.baseUrl, QStringLiteral("http://127.0.0.1:%1").arg(newPort));
        QCOMPARE(server.branchId, std::optional<QString>(storedBranch));
        QVERIFY(!relocation.isWatching());
        QCOMPARE(browser->running, 0);
        return;
    }
    if (!storedBranch.isEmpty() && advertisedBranch == storedBranch) {
        // Looked at, with real health checks, and passed over.
        QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == 1; }, 10'000));
    } else {
        m_clock.advance(ServerRelocation::kRecheckAfter * 2);
        QCoreApplication::processEvents();
        QCOMPARE(passedOver.size(), 0);
    }
    QCOMPARE(followed.size(), 0);
    QCOMPARE(relocation.isWatching(), !storedBranch.isEmpty());
}

void TestServerRelocation::aServerThatComesUpLaterIsFollowed()
{
    auto browser = std::make_shared<ListedBrowser>();
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.isHealthy(url); }, m_clock);
    QSignalSpy followed(&relocation, &ServerRelocation::moved);
    const QString storedUrl = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    relocation.watch(storedUrl, "branch-1");

    // Advertised while it refuses connections: looked at once, found dead.
    PosSimulator later({}, m_clock);
    QVERIFY(later.start());
    const quint16 port = later.port();
    QSignalSpy passedOver(&relocation, &ServerRelocation::passedOver);
    later.refuseConnections(60);
    browser->current->list = {advert(port, "branch-1")};
    m_clock.advance(ServerRelocation::kPollInterval);
    QVERIFY(QTest::qWaitFor([&] { return passedOver.size() == 1; }, 10'000));
    // Up again; the next look after the pause takes it.
    m_clock.advance(60'000);
    QVERIFY(!later.isRefusing());
    QVERIFY(QTest::qWaitFor([&] { return followed.size() == 1; }, 10'000));
    QCOMPARE(followed.first().first().value<DiscoveredServer>().baseUrl, later.baseUrl());
}

void TestServerRelocation::stopEndsTheBrowse()
{
    auto browser = std::make_shared<ListedBrowser>();
    ServerHealthCheck health(m_clock);
    ServerRelocation relocation(browser, [&](const QString &url) { return health.isHealthy(url); }, m_clock);
    relocation.watch("http://127.0.0.1:1", "branch-1");
    QVERIFY(QTest::qWaitFor([&] { return browser->running == 1; }, 5'000));
    relocation.watch("http://127.0.0.1:1", "branch-1"); // the same watch carries on
    QCOMPARE(browser->running, 1);
    relocation.stop();
    QCOMPARE(browser->running, 0);
    QVERIFY(!relocation.isWatching());
}

QTEST_MAIN(TestServerRelocation)
#include "tst_server_relocation.moc"
