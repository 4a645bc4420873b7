/*
 * Checks the search for a server on the local network: findOne() starts a browse, polls its list,
 * and answers with the first usable instance or with nothing when the time limit passes. A
 * scripted browser stands in for the network and a fake scheduler for time, so tests change the
 * list, step the clock and look at the future without really waiting. Further tests feed address
 * choice and TXT decoding directly. Failures to start or stop, overlapping searches and
 * destruction during a search are covered too.
 */
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "features/setup/data/ServerDiscovery.h"

#include <QtTest>

using Txt = QMap<QString, std::optional<QByteArray>>;
using Addresses = QList<QHostAddress>;
using MaybeServer = std::optional<DiscoveredServer>;

// These types travel through QTest data columns, which store their values as QVariant. The aliases
// also keep commas inside template arguments away from the macro.
Q_DECLARE_METATYPE(DnsSdService)
Q_DECLARE_METATYPE(MaybeServer)
Q_DECLARE_METATYPE(std::optional<Addresses>)
Q_DECLARE_METATYPE(std::optional<QHostAddress>)
Q_DECLARE_METATYPE(std::optional<Txt>)

namespace {

// A browse whose list the test writes between fake-time steps.
class ScriptedDiscovery final : public DnsSdDiscovery {
public:
    // Tests assign this directly. services() hands out whatever it holds at that moment, so a
    // change made between two clock steps is seen by the next poll.
    QList<DnsSdService> list;
    QList<DnsSdService> services() const override { return list; }
};

// Notes what was asked of it and answers as the start and stop fields say. Tests set those before
// calling findOne(), since the start choice is read when the browse begins.
class ScriptedBrowser final : public DnsSdBrowser {
public:
    // Fail and Throw are two shapes of the same error, a failed future and an exception straight
    // from the call. Later returns a future that stays open until the test completes it.
    enum class Start { Ok, Fail, Throw, Later };
    enum class Stop { Ok, Fail, Throw };

    Start start = Start::Ok;
    Stop stop = Stop::Ok;
    QList<std::shared_ptr<ScriptedDiscovery>> started;
    // Filled before the stop outcome is decided, so a stop that fails or throws is counted as
    // well.
    QList<std::shared_ptr<DnsSdDiscovery>> stopped;
    QString requestedType;
    std::optional<DnsSdBrowseOptions> requestedOptions;
    Completer<std::shared_ptr<DnsSdDiscovery>> later;
    // What a new browse lists before the first poll looks.
    QList<DnsSdService> initial;

    // Null while no browse has been created, which includes the Fail and Throw starts.
    std::shared_ptr<ScriptedDiscovery> last() const { return started.isEmpty() ? nullptr : started.last(); }

    QFuture<std::shared_ptr<DnsSdDiscovery>> startDiscovery(const QString &type, DnsSdBrowseOptions options) override
    {
        requestedType = type;
        requestedOptions = options;
        switch (start) {
        case Start::Fail:
            return failedFuture<std::shared_ptr<DnsSdDiscovery>>(DnsSdFailure("Daemon not running"));
        case Start::Throw:
            throw DnsSdFailure("Daemon not running");
        // Both create the discovery below. They differ in the returned future alone: pending for
        // Later, finished for Ok.
        case Start::Later:
        case Start::Ok:
            break;
        }
        started.append(std::make_shared<ScriptedDiscovery>());
        // Copied at the start, so changing initial afterwards affects the next browse and not the
        // ones already running.
        started.last()->list = initial;
        if (start == Start::Later)
            return later.future();
        // The pointer is converted to the base type first, because the future's type follows from
        // the argument and must match the declared return type.
        return readyFuture(std::shared_ptr<DnsSdDiscovery>(started.last()));
    }

    QFuture<void> stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &discovery) override
    {
        stopped.append(discovery);
        if (stop == Stop::Throw)
            throw DnsSdFailure("stop refused");
        if (stop == Stop::Fail)
            return failedFuture<void>(DnsSdFailure("stop refused"));
        return readyFuture();
    }
};

// An absent port or address list describes an instance that is listed but not yet resolved. TXT
// data is absent unless a row passes it.
DnsSdService service(std::optional<QString> name, std::optional<int> port, std::optional<Addresses> addresses,
                     std::optional<Txt> txt = std::nullopt)
{
    return DnsSdService{std::move(name), port, std::move(addresses), std::move(txt)};
}

QHostAddress ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

DiscoveredServer server(const char *url, const char *name, std::optional<QString> branch = std::nullopt)
{
    return DiscoveredServer{QString::fromLatin1(url), QString::fromLatin1(name), std::move(branch)};
}

} // namespace

class TestServerDiscovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void browsesTheServiceTypeWithIpv4Resolution();
    void timing_data();
    void timing();
    void firstListedInstanceWinsWithinSettle();
    void conversion_data();
    void conversion();
    void chooseBestAddress_data();
    void chooseBestAddress();
    void decodeTxt_data();
    void decodeTxt();
    void startFailureIsAbsentAtOnce_data();
    void startFailureIsAbsentAtOnce();
    void stopFailureLeavesTheResult_data();
    void stopFailureLeavesTheResult();
    void startCompletingLaterCountsFromThen();
    void concurrentSearchesAreIndependent();
    void destroyingEndsARunningSearch();
};

void TestServerDiscovery::browsesTheServiceTypeWithIpv4Resolution()
{
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    ServerDiscovery discovery(browser, clock);
    // The result is not needed here: the request must have reached the browser by the time the
    // call returns, with no clock step in between.
    discovery.findOne();
    QCOMPARE(browser->requestedType, QStringLiteral("_tarlon-pos._tcp"));
    QVERIFY(browser->requestedOptions);
    QVERIFY(browser->requestedOptions->autoResolve);
    QCOMPARE(browser->requestedOptions->addressFamily, DnsSdAddressFamily::IPv4);
}

void TestServerDiscovery::timing_data()
{
    QTest::addColumn<int>("resolvedAtMs"); // -1: never
    QTest::addColumn<int>("doneAtMs");
    QTest::addColumn<bool>("found");

    // Polls run at 0, 200, 400 ms...; the settle counts from the poll that
    // first sees a resolved instance.
    QTest::newRow("resolved before the first poll") << 0 << 600 << true;
    // 300 ms falls between polls, so the instance is first seen at 400. Adding the 600 ms settle
    // gives 1000.
    QTest::newRow("resolved at 300 ms, seen at 400, returned at 1.0 s") << 300 << 1000 << true;
    // The next poll after 4900 is at 5000, which is also the time limit. A full settle would last
    // until 5600, but the limit ends the search and the instance found is still returned.
    QTest::newRow("resolved just before the limit: taken at 5 s unsettled") << 4900 << 5000 << true;
    QTest::newRow("nothing resolves: absent at 5 s") << -1 << 5000 << false;
}

void TestServerDiscovery::timing()
{
    QFETCH(int, resolvedAtMs);
    QFETCH(int, doneAtMs);
    QFETCH(bool, found);

    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    const DnsSdService resolved = service("Kitchen POS", 8080, Addresses{ip("192.168.1.5")});
    // Listed but not yet filled in, until it resolves.
    browser->initial = {resolvedAtMs == 0 ? resolved : service("Kitchen POS", std::nullopt, std::nullopt)};
    ServerDiscovery discovery(browser, clock);
    auto result = discovery.findOne();
    // The browse has to exist right after findOne(), because the lambda below writes into its
    // list.
    QVERIFY(browser->last());

    const auto resolve = [&] { browser->last()->list = {resolved}; };
    // The row with 0 already has its resolved instance in initial, and -1 never resolves. Just the
    // positive times need a change on the way.
    if (resolvedAtMs > 0) {
        clock.advance(resolvedAtMs);
        resolve();
    }
    // Stops one millisecond short of the expected end. For the row with 300 and 1000 that is 1000
    // - 1 - 300 = 699 more, at 999 ms; the single step afterwards must finish the search.
    clock.advance(doneAtMs - 1 - clock.elapsedMs());
    QVERIFY2(!result.isFinished(), "finished before its time");
    QVERIFY(browser->stopped.isEmpty());
    clock.advance(1);
    QVERIFY(result.isFinished());
    QCOMPARE(result.result().has_value(), found);
    if (found)
        QCOMPARE(*result.result(), server("http://192.168.1.5:8080", "Kitchen POS"));
    // The browse is stopped exactly once and it is the one that was started. No timer may remain,
    // for a leftover one would go on polling after the answer.
    QCOMPARE(browser->stopped.size(), 1);
    QCOMPARE(browser->stopped.first(), std::shared_ptr<DnsSdDiscovery>(browser->last()));
    QCOMPARE(clock.activeTimerCount(), 0);
}

// "Back office" is first seen by the poll at 400 ms, so the settle ends at 1000: 300 + 200 + 499
// is 999, still open, and one more millisecond ends it. The better address of "Bar POS" does not
// help it, since addresses are weighed within an instance and list order decides between
// instances.
void TestServerDiscovery::firstListedInstanceWinsWithinSettle()
{
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    ServerDiscovery discovery(browser, clock);
    auto result = discovery.findOne();
    clock.advance(300);
    browser->last()->list = {service("Back office", 9000, Addresses{ip("127.0.0.1")})};
    clock.advance(200); // 500 ms: a second, better-addressed instance resolves during the settle
    browser->last()->list.append(service("Bar POS", 8080, Addresses{ip("192.168.1.20")}));
    clock.advance(499);
    QVERIFY(!result.isFinished());
    clock.advance(1);
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), MaybeServer(server("http://127.0.0.1:9000", "Back office")));
}

// The rows list instances in the order the browser reports them; an empty expected value means
// that none of them can be turned into a server.
void TestServerDiscovery::conversion_data()
{
    QTest::addColumn<QList<DnsSdService>>("services");
    QTest::addColumn<MaybeServer>("expected");

    const Addresses lan{ip("192.168.1.5")};
    QTest::newRow("port 0 skipped, a later valid instance taken")
        << QList{service("Zero", 0, lan), service("Good", 8080, Addresses{ip("192.168.1.6")})}
        << MaybeServer(server("http://192.168.1.6:8080", "Good"));
    QTest::newRow("no port skipped") << QList{service("Portless", std::nullopt, lan), service("Good", 81, lan)}
                                     << MaybeServer(server("http://192.168.1.5:81", "Good"));
    QTest::newRow("negative port skipped") << QList{service("Odd", -1, lan)} << MaybeServer();
    QTest::newRow("unresolved instance before a resolved one")
        << QList{service("Pending", 8080, std::nullopt), service("Good", 8080, lan)}
        << MaybeServer(server("http://192.168.1.5:8080", "Good"));
    // An instance with an empty address list is as unusable as one with port 0, so the search ends
    // with nothing.
    QTest::newRow("no instance converts") << QList{service("Zero", 0, lan), service("Empty", 8080, Addresses{})}
                                          << MaybeServer();
    // The name falls back to the chosen address without the port, so the user still has something
    // to tell servers apart by.
    QTest::newRow("no name: the address text")
        << QList{service(std::nullopt, 8080, lan)} << MaybeServer(server("http://192.168.1.5:8080", "192.168.1.5"));
    // Bytes that are not valid UTF-8 cost just their own entry. The note is dropped while branchId
    // beside it is still read.
    QTest::newRow("branch id from TXT, invalid UTF-8 neighbour dropped")
        << QList{service("POS", 8080, lan,
                         Txt{{"branchId", QByteArray("b-17")}, {"note", QByteArray("\xff\xfe bad")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS", QStringLiteral("b-17")));
    // 0xC3 opens a two-byte sequence and nothing follows it. The branch goes as a whole, not
    // shortened to "b-", and the server itself is still returned.
    QTest::newRow("branch id invalid UTF-8: absent")
        << QList{service("POS", 8080, lan, Txt{{"branchId", QByteArray("b-\xc3")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS"));
    QTest::newRow("branch id without value: absent")
        << QList{service("POS", 8080, lan, Txt{{"branchId", std::nullopt}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS"));
    // A control character voids the whole branch id; the part before it is not kept. The server is
    // still found, just without a branch.
    QTest::newRow("branch id with a line break: absent")
        << QList{service("POS", 8080, lan, Txt{{"branchId", QByteArray("b-1\r\nX-Other: 1")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS"));
    QTest::newRow("branch id with another control character: absent")
        << QList{service("POS", 8080, lan, Txt{{"branchId", QByteArray("b-1\x1b[2J")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS"));
    // Blanks are not control characters and are not trimmed, so the id keeps its leading, inner
    // and trailing space.
    QTest::newRow("branch id with blanks kept as advertised")
        << QList{service("POS", 8080, lan, Txt{{"branchId", QByteArray(" b 1 ")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "POS", QStringLiteral(" b 1 ")));
    // The bytes D0 A1 are the UTF-8 form of the Cyrillic letter in the expected branch. The name
    // is left empty here because server() reads its text as Latin-1; conversion() fills it in.
    QTest::newRow("non-ASCII instance name and branch")
        << QList{service(QString::fromUtf8("Oshxona №1"), 8080, lan,
                         Txt{{"branchId", QByteArray("filial-\xd0\xa1")}})}
        << MaybeServer(server("http://192.168.1.5:8080", "", QString::fromUtf8("filial-С")));
}

void TestServerDiscovery::conversion()
{
    QFETCH(QList<DnsSdService>, services);
    QFETCH(MaybeServer, expected);
    // An empty expected name stands for the name of the first service. This must run before the
    // comparison, and it needs that service to have a name.
    if (expected && expected->name.isEmpty())
        expected->name = *services.first().name;

    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    ServerDiscovery discovery(browser, clock);
    auto result = discovery.findOne();
    browser->last()->list = services;
    // Running to the full limit suits both kinds of row: a usable instance has settled long
    // before, and a list without one has just ended as absent.
    clock.advance(ServerDiscovery::timeLimitMs);
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), expected);
}

// Absent and empty lists both give no address. The other rows go from addresses that can be used
// to the fallbacks for when none can.
void TestServerDiscovery::chooseBestAddress_data()
{
    QTest::addColumn<std::optional<Addresses>>("addresses");
    QTest::addColumn<std::optional<QHostAddress>>("expected");

    using A = std::optional<Addresses>;
    using R = std::optional<QHostAddress>;
    QTest::newRow("absent") << A() << R();
    QTest::newRow("empty") << A(Addresses{}) << R();
    QTest::newRow("loopback and link-local passed over")
        << A({ip("127.0.0.1"), ip("169.254.3.4"), ip("192.168.1.20")}) << R(ip("192.168.1.20"));
    QTest::newRow("loopback alone is the fallback") << A({ip("127.0.0.1")}) << R(ip("127.0.0.1"));
    QTest::newRow("usable IPv4 before usable IPv6")
        << A({ip("2001:db8::5"), ip("10.0.0.7")}) << R(ip("10.0.0.7"));
    QTest::newRow("usable IPv6 when no usable IPv4")
        << A({ip("127.0.0.1"), ip("2001:db8::5")}) << R(ip("2001:db8::5"));
    QTest::newRow("first usable in list order") << A({ip("10.0.0.8"), ip("10.0.0.7")}) << R(ip("10.0.0.8"));
    QTest::newRow("nothing usable: first IPv4 of all")
        << A({ip("fe80::1"), ip("169.254.3.4"), ip("127.0.0.1")}) << R(ip("169.254.3.4"));
    QTest::newRow("nothing usable, no IPv4: first of all") << A({ip("fe80::1"), ip("::1")}) << R(ip("fe80::1"));
}

void TestServerDiscovery::chooseBestAddress()
{
    QFETCH(std::optional<Addresses>, addresses);
    QFETCH(std::optional<QHostAddress>, expected);
    QCOMPARE(ServerDiscovery::chooseBestAddress(addresses), expected);
}

// Expected maps hold the entries that survive. A key missing from the map means its entry was
// dropped.
void TestServerDiscovery::decodeTxt_data()
{
    QTest::addColumn<std::optional<Txt>>("txt");
    QTest::addColumn<QVariantMap>("expected");

    using T = std::optional<Txt>;
    QTest::newRow("absent record") << T() << QVariantMap();
    // A key without a value and a key with an empty value are different things in a TXT record:
    // the first disappears, the second stays as an empty string.
    QTest::newRow("absent value skipped, empty value kept")
        << T(Txt{{"flag", std::nullopt}, {"empty", QByteArray("")}}) << QVariantMap{{"empty", QString()}};
    QTest::newRow("one invalid entry dropped, the rest kept")
        << T(Txt{{"branchId", QByteArray("b-17")}, {"junk", QByteArray("\x80\x81")}})
        << QVariantMap{{"branchId", QStringLiteral("b-17")}};
    // E2 82 are the first two of the three bytes of the euro sign. The valid "ok" before them does
    // not save the entry.
    QTest::newRow("truncated sequence") << T(Txt{{"k", QByteArray("ok\xe2\x82")}}) << QVariantMap();
    // C0 AF spells the slash in two bytes where one is enough. UTF-8 forbids such longer forms, so
    // a strict decoder has to refuse it.
    QTest::newRow("overlong encoding") << T(Txt{{"k", QByteArray("\xc0\xaf")}}) << QVariantMap();
    // These bytes would decode to U+D800, half of a surrogate pair, which is not a character on
    // its own and not valid in UTF-8.
    QTest::newRow("encoded surrogate") << T(Txt{{"k", QByteArray("\xed\xa0\x80")}}) << QVariantMap();
    QTest::newRow("multi-byte text") << T(Txt{{"k", QByteArray("\xe2\x82\xac 5")}})
                                     << QVariantMap{{"k", QString::fromUtf8("€ 5")}};
    // Many decoders swallow a leading EF BB BF as a mark. Here the result must have two
    // characters, U+FEFF and x.
    QTest::newRow("byte-order mark kept as a character") << T(Txt{{"k", QByteArray("\xef\xbb\xbfx")}})
                                                         << QVariantMap{{"k", QString(QChar(0xfeff)) + u'x'}};
}

void TestServerDiscovery::decodeTxt()
{
    QFETCH(std::optional<Txt>, txt);
    QFETCH(QVariantMap, expected);
    // Copied entry by entry into the type of the expected column, so that QCOMPARE compares two
    // maps of the same type.
    QVariantMap actual;
    const auto decoded = ServerDiscovery::decodeTxt(txt);
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it)
        actual.insert(it.key(), it.value());
    QCOMPARE(actual, expected);
}

void TestServerDiscovery::startFailureIsAbsentAtOnce_data()
{
    QTest::addColumn<ScriptedBrowser::Start>("start");
    QTest::newRow("failed future") << ScriptedBrowser::Start::Fail;
    QTest::newRow("throws") << ScriptedBrowser::Start::Throw;
}

// The future must be finished when findOne() returns, without any clock step. An exception from
// the browser must not get out of the call either.
void TestServerDiscovery::startFailureIsAbsentAtOnce()
{
    QFETCH(ScriptedBrowser::Start, start);
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    browser->start = start;
    ServerDiscovery discovery(browser, clock);
    // Has to be set before the call that logs. It also makes the warning required, since QTest
    // fails the test if the message does not come.
    QTest::ignoreMessage(QtWarningMsg, "mDNS startDiscovery failed: Daemon not running");
    auto result = discovery.findOne();
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), MaybeServer());
    // No browse was handed over, so there is nothing to stop, and polling must not have begun.
    QVERIFY(browser->stopped.isEmpty());
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestServerDiscovery::stopFailureLeavesTheResult_data()
{
    QTest::addColumn<ScriptedBrowser::Stop>("stop");
    QTest::newRow("failed future") << ScriptedBrowser::Stop::Fail;
    QTest::newRow("throws") << ScriptedBrowser::Stop::Throw;
}

void TestServerDiscovery::stopFailureLeavesTheResult()
{
    QFETCH(ScriptedBrowser::Stop, stop);
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    browser->stop = stop;
    browser->initial = {service("POS", 8080, Addresses{ip("10.1.1.1")})};
    ServerDiscovery discovery(browser, clock);
    auto result = discovery.findOne();
    // The instance is there for the poll at 0, so the settle ends at 600. The stop error arises
    // inside this step and must not come out through it.
    clock.advance(600);
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), MaybeServer(server("http://10.1.1.1:8080", "POS")));
    // A refused stop is tried once and not repeated.
    QCOMPARE(browser->stopped.size(), 1);
}

// Both the polls and the limit begin when the browse is handed over, not when findOne() is called.
// Here that is at 3000 ms, so the search ends at 8000; counted from the call it would have ended
// at 5000.
void TestServerDiscovery::startCompletingLaterCountsFromThen()
{
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    browser->start = ScriptedBrowser::Start::Later;
    ServerDiscovery discovery(browser, clock);
    auto result = discovery.findOne();
    clock.advance(3000);
    browser->later.complete(std::shared_ptr<DnsSdDiscovery>(browser->last()));
    clock.advance(4999);
    QVERIFY(!result.isFinished());
    clock.advance(1);
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), MaybeServer());
}

void TestServerDiscovery::concurrentSearchesAreIndependent()
{
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    ServerDiscovery discovery(browser, clock);
    auto first = discovery.findOne();
    clock.advance(1000);
    // Set after the first search has begun, so just the second one finds the instance. The first
    // keeps its empty list.
    browser->initial = {service("POS", 8080, Addresses{ip("10.1.1.1")})};
    auto second = discovery.findOne();
    QCOMPARE(browser->started.size(), 2);
    // The second search began at 1000 and ends at 1600, after its settle. The first is still
    // running then, and the 3400 ms below take it to its own limit at 5000.
    clock.advance(600);
    QVERIFY(second.isFinished());
    QVERIFY(second.result());
    QVERIFY(!first.isFinished());
    clock.advance(3400);
    QVERIFY(first.isFinished());
    QCOMPARE(first.result(), MaybeServer());
    // Both searches stop a browse, the successful one and the one that ran out of time.
    QCOMPARE(browser->stopped.size(), 2);
}

void TestServerDiscovery::destroyingEndsARunningSearch()
{
    FakeScheduler clock;
    auto browser = std::make_shared<ScriptedBrowser>();
    // Declared outside the scope so that it outlives the discovery object, as a caller still
    // waiting for the answer would.
    QFuture<MaybeServer> result;
    {
        ServerDiscovery discovery(browser, clock);
        result = discovery.findOne();
        clock.advance(400);
    }
    // The destructor has to finish the future with no server. Left open, it would keep a waiting
    // caller waiting forever.
    QVERIFY(result.isFinished());
    QCOMPARE(result.result(), MaybeServer());
    // The running browse is stopped and the poll timer removed as well. The clock and the browser
    // live on, so anything left behind would show here.
    QCOMPARE(browser->stopped.size(), 1);
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(10'000); // no late poll touches the ended search
}

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_discovery_server_discovery.moc"
