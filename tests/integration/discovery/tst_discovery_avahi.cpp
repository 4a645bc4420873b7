/*
 * Runs the mDNS server search against real avahi daemons and checks which server it returns, or
 * that it ends with none. The rig is built once, and this process is then pointed at the rig's
 * host bus, so browsers created later talk to the rig's daemon. A case advertises a service, waits
 * until it can be seen, then searches and compares address, port and branch. Without a network
 * namespace the same checks fall back to loopback or skip. The cases share one rig and depend on
 * their order, because the simulator keeps running and the host daemon is stopped for good near
 * the end.
 */
#include "AvahiRig.h"
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "core/async/Scheduler.h"
#include "features/setup/data/AvahiDnsSdBrowser.h"
#include "features/setup/data/ServerDiscovery.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

using MaybeServer = std::optional<DiscoveredServer>;

namespace {

// The process id keeps two runs on one machine apart, and settle tells our instances from foreign
// ones by this prefix. With process id 4242, instanceName("publish ns") gives "KDS test 4242
// publish ns".
const QString kNamePrefix = QStringLiteral("KDS test %1 ").arg(QCoreApplication::applicationPid());

QString instanceName(const char *what)
{
    return kNamePrefix + QString::fromLatin1(what);
}

} // namespace

class TestDiscoveryAvahi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void findsAnIndependentResponder_data();
    void findsAnIndependentResponder();
    // Has to come after findsAnIndependentResponder: the simulator runs until the rig goes, and
    // settle skips when it sees an instance without our prefix.
    void findsTheSimulator();
    void noDaemonIsAbsentAtOnce_data();
    // Has to stay last, since it stops the host daemon and nothing starts it again; Qt Test runs
    // the slots in the order they are declared.
    void noDaemonIsAbsentAtOnce();

private:
    // Waits until the browser lists `name` resolved and nothing of ours from
    // an earlier case; skips when a responder we did not start advertises
    // the same type (a demo running beside the tests).
    void settle(const QString &name);
    MaybeServer findOne();

    std::unique_ptr<AvahiRig> m_rig;
    // Empty when the namespace exists, otherwise the reason for the fallback, repeated in the skip
    // and info messages.
    QString m_namespaceWhyNot;
};

void TestDiscoveryAvahi::initTestCase()
{
    const QString why = AvahiRig::unavailableReason();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    m_rig = std::make_unique<AvahiRig>();
    // Lets the loopback variants be exercised on a machine that has namespaces.
    m_namespaceWhyNot = qEnvironmentVariableIsSet("KDS_DISCOVERY_TEST_NO_NETNS")
                            ? QStringLiteral("disabled by KDS_DISCOVERY_TEST_NO_NETNS")
                            : m_rig->createNamespace();
    if (!m_namespaceWhyNot.isEmpty())
        qInfo().noquote() << "No network namespace here, the loopback variants run instead:" << m_namespaceWhyNot;

    // With a namespace the host side stays off loopback, where a demo's own
    // daemon may already answer.
    const QStringList interfaces{m_rig->hasNamespace() ? m_rig->hostInterface() : QStringLiteral("lo")};
    const QString error = m_rig->startHostDaemons(interfaces);
    // Another responder on the interface is a property of the machine, so it skips the whole test;
    // other start errors fail it.
    if (error.startsWith(QLatin1String(AvahiRig::kConflict)))
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (m_rig->hasNamespace()) {
        const QString nsError = m_rig->startNamespaceDaemons();
        QVERIFY2(nsError.isEmpty(), qPrintable(nsError));
    }
    // Everything in this process talks to our own bus, never the machine's.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_rig->hostBusAddress().toUtf8());
}

void TestDiscoveryAvahi::cleanup()
{
    // Runs after every data row. The rig is null here if initTestCase skipped before creating it.
    if (m_rig)
        m_rig->stopPublishers();
}

void TestDiscoveryAvahi::cleanupTestCase()
{
    m_rig.reset();
}

void TestDiscoveryAvahi::settle(const QString &name)
{
    AvahiDnsSdBrowser browser;
    auto started = browser.startDiscovery(QStringLiteral("_tarlon-pos._tcp"), {});
    QVERIFY(TestSupport::waitFor(started));
    const auto handle = started.result();
    // Kept outside the lambda so that the last poll also serves the failure text and the check for
    // foreign responders.
    QList<DnsSdService> seen;
    const bool ready = QTest::qWaitFor(
        [&] {
            seen = handle->services();
            bool ours = false;
            for (const DnsSdService &s : std::as_const(seen)) {
                // A name alone is not enough: until its addresses arrive, our own entry falls
                // through to the prefix test below and the wait goes on.
                if (s.name == name && s.addresses && !s.addresses->isEmpty())
                    ours = true;
                else if (s.name && s.name->startsWith(kNamePrefix))
                    return false; // an earlier case's goodbye is still on its way
            }
            return ours;
        },
        15'000);
    // Stopped before the checks, because a failing QVERIFY2 or a QSKIP returns from here at once.
    browser.stopDiscovery(handle);
    QStringList names;
    for (const DnsSdService &s : std::as_const(seen))
        names << s.name.value_or(QStringLiteral("(no name)"));
    QVERIFY2(ready, qPrintable(QStringLiteral("waiting for %1, saw: %2").arg(name, names.join(QStringLiteral(", ")))));
    for (const QString &other : std::as_const(names)) {
        if (!other.startsWith(kNamePrefix))
            QSKIP(qPrintable(QStringLiteral("another _tarlon-pos._tcp responder is on this machine: ") + other));
    }
}

MaybeServer TestDiscoveryAvahi::findOne()
{
    ServerDiscovery discovery(SystemScheduler::instance());
    auto result = discovery.findOne();
    // A search that outlasts 8 seconds and one that ends without a server both come back as
    // nullopt.
    if (!TestSupport::waitFor(result, 8000))
        return std::nullopt;
    return result.result();
}

void TestDiscoveryAvahi::findsAnIndependentResponder_data()
{
    QTest::addColumn<bool>("inNamespace");
    QTest::newRow("avahi-publish on the host") << false;
    QTest::newRow("avahi-publish in its own network namespace") << true;
}

void TestDiscoveryAvahi::findsAnIndependentResponder()
{
    QFETCH(bool, inNamespace);
    if (inNamespace && !m_rig->hasNamespace())
        QSKIP(qPrintable(QStringLiteral("cannot create a network namespace here: ") + m_namespaceWhyNot));

    const QString name = instanceName(inNamespace ? "publish ns" : "publish host");
    // Each row has its own port, so an answer left over from the other row cannot match the
    // expected URL.
    const int port = inNamespace ? 18081 : 18082;
    const QString error = m_rig->publish(inNamespace, name, port,
                                         {QStringLiteral("branchId=b-17"), QStringLiteral("note=kitchen")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    settle(name);
    // A failed check inside settle returns only from settle, so the case has to stop itself.
    if (QTest::currentTestFailed())
        return;

    // The host daemon answers on the veth when there is one, else on loopback.
    const QString address = inNamespace          ? QString::fromLatin1(AvahiRig::namespaceAddress)
                            : m_rig->hasNamespace() ? QString::fromLatin1(AvahiRig::hostAddress)
                                                    : QStringLiteral("127.0.0.1");
    const MaybeServer found = findOne();
    QVERIFY(found);
    QCOMPARE(found->baseUrl, QStringLiteral("http://%1:%2").arg(address).arg(port));
    QCOMPARE(found->name, name);
    QCOMPARE(found->branchId, std::optional<QString>(QStringLiteral("b-17")));
}

void TestDiscoveryAvahi::findsTheSimulator()
{
    const QString simulator = qEnvironmentVariable("KDS_BINARY_DIR") + QStringLiteral("/bin/kds-pos-sim");
    if (!QFileInfo(simulator).isExecutable())
        QSKIP("the POS simulator is not built (bin/kds-pos-sim)");

    const bool inNamespace = m_rig->hasNamespace();
    int port = 18090;
    QString bind = QString::fromLatin1(AvahiRig::namespaceAddress);
    if (!inNamespace) {
        qInfo().noquote() << "Simulator on loopback:" << m_namespaceWhyNot;
        QTcpServer probe;
        // Port 0 lets the kernel pick a free port. The probe closes at the end of this block,
        // which releases the port for the simulator to bind.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        bind = QStringLiteral("127.0.0.1");
    }
    const QString branch = QStringLiteral("b-sim-%1").arg(QCoreApplication::applicationPid());
    QProcess *sim = m_rig->spawn(inNamespace, simulator,
                                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--bind"), bind,
                                  QStringLiteral("--branch-id"), branch, QStringLiteral("--no-generator")});
    QVERIFY2(sim->waitForStarted(5000), qPrintable(sim->errorString()));

    // The simulator's own instance name is its business: wait for any
    // instance carrying our branch.
    const bool seen = QTest::qWaitFor(
        [&] {
            // Each poll is a complete search of up to 8 seconds, so the wait can run somewhat past
            // its 20 seconds. A simulator that has exited never satisfies it, even if its record
            // is still found.
            const MaybeServer found = findOne();
            return sim->state() == QProcess::Running && found && found->branchId == branch;
        },
        20'000);
    QVERIFY2(seen, qPrintable(QStringLiteral("simulator not discovered; its output: ")
                              + QString::fromLocal8Bit(sim->readAll().right(600))));
    const MaybeServer found = findOne();
    QVERIFY(found);
    QCOMPARE(found->baseUrl, QStringLiteral("http://%1:%2").arg(bind).arg(port));
    QCOMPARE(found->branchId, std::optional<QString>(branch));

    // The address found is one the client can really use.
    QNetworkAccessManager network;
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(found->baseUrl + QStringLiteral("/health")))));
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10'000));
    // A request that got no HTTP response has no status attribute, which reads as 0 and fails here
    // too.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

void TestDiscoveryAvahi::noDaemonIsAbsentAtOnce_data()
{
    QTest::addColumn<bool>("busReachable");
    QTest::newRow("bus without avahi-daemon") << true;
    QTest::newRow("no bus at all") << false;
}

void TestDiscoveryAvahi::noDaemonIsAbsentAtOnce()
{
    QFETCH(bool, busReachable);
    m_rig->stopHostAvahi();
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!busReachable)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kds-test-bus");
    // Puts the bus address back even when a check below returns early, so the next row starts from
    // the rig's bus.
    const auto restore = qScopeGuard([&] { qputenv("DBUS_SYSTEM_BUS_ADDRESS", address); });

    // Fake time never moves: only a failure to start can end the search.
    FakeScheduler clock;
    ServerDiscovery discovery(std::make_shared<AvahiDnsSdBrowser>(), clock);
    // Registered before the search starts; the test also fails if this warning never comes, so the
    // absence must be due to a reported start failure.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^mDNS startDiscovery failed: .+")));
    auto result = discovery.findOne();
    QVERIFY(TestSupport::waitFor(result, 5000));
    QCOMPARE(result.result(), MaybeServer());
    QCOMPARE(clock.elapsedMs(), 0);
}

QTEST_GUILESS_MAIN(TestDiscoveryAvahi)
#include "tst_discovery_avahi.moc"
