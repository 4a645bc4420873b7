// The fault matrix: the real display on a real screen against the simulator,
// one fault at a time. Each case starts its fault right after a good refresh,
// acknowledges a stopped ticket while the fault lasts, and records
//   - whether the board kept its tickets through the fault;
//   - when the stale strip came, counted from the last good refresh (it must
//     come at 20 s and not before, or never for a fault the polls get through);
//   - how soon the board was fresh again once the server was back (at most 6 s);
//   - what became of the action: rolled back with exactly one red message when
//     the server could not take it, else applied without one;
//   - whether the preference file changed (only a moved server may change it).
// Every case prints one row of the table (lines starting "fault-matrix |").
//
// The test run takes a representative few with short faults. KDS_FAULT_MATRIX=all
// runs every case at full length; bench/fault_matrix does that and prints the table.
#include "AvahiRig.h"
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

enum class Fault { Killed, Errors500, MalformedFeed, Slow, SilentPings, DroppedSockets, Refused, Moved, FeedStorm };
// What must become of an action taken during the fault.
enum class Expect { RolledBack, Applied, Either };

constexpr qint64 kStaleMs = 20'000;
constexpr qint64 kFreshWithinMs = 6'000;
// A large venue's server under load while other tills and screens announce
// their changes: the feed answers this late, a live event every 0.3 s.
constexpr int kStormFeedDelayMs = 6'000;
constexpr int kStormEventEveryMs = 300;
// The address the simulator moves to: a second /30 on the rig's veth pair.
const QString kMovedHost = QStringLiteral("10.200.0.206");
const QString kMovedHostSide = QStringLiteral("10.200.0.205");

bool fullMatrix()
{
    return qEnvironmentVariable("KDS_FAULT_MATRIX") == QLatin1String("all");
}

QJsonObject order(const QString &table, const QJsonArray &items)
{
    return QJsonObject{{"orderType", "DINE_IN"}, {"tableNumber", table}, {"ageMinutes", 2}, {"items", items}};
}

QJsonObject item(const QString &productId, int quantity = 1)
{
    return QJsonObject{{"productId", productId}, {"quantity", quantity}};
}

QString seconds(qint64 ms)
{
    return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// The feed is polled every 5 s; the first good answer after `after`.
std::optional<qint64> goodPollAfter(E2eSession &session, qint64 after)
{
    static const QRegularExpression good(QStringLiteral("GET /api/v1/kds/orders\\S* → 200$"));
    for (const E2eSession::TimedLine &line : session.simulatorLines())
        if (line.atMs > after && good.match(line.text).hasMatch())
            return line.atMs;
    return std::nullopt;
}

int messagesBetween(E2eSession &session, qint64 from, qint64 to, QStringList *texts)
{
    int count = 0;
    for (const E2eSession::TimedLine &line : session.kdsLines()) {
        if (line.atMs < from || line.atMs > to || !line.text.contains(QLatin1String("kds.e2e.probe: message")))
            continue;
        ++count;
        texts->append(line.text.section(QStringLiteral("message "), 1));
    }
    return count;
}

std::optional<qint64> firstChange(const E2eSession &session, const QString &key, bool shown, qint64 after)
{
    for (const auto &[at, isShown] : session.viewHistory(key))
        if (at > after && isShown == shown)
            return at;
    return std::nullopt;
}

} // namespace

class TestE2eFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fault_data();
    void fault();
};

void TestE2eFaults::fault_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("faultSeconds");
    QTest::addColumn<int>("expect");
    QTest::addColumn<bool>("staleExpected");
    struct Row {
        const char *name;
        Fault kind;
        int fullSeconds;
        int testRunSeconds; // 0: only in the full matrix
        Expect expect;
        bool stale;
    };
    const Row rows[] = {
        {"server killed and restarted", Fault::Killed, 30, 0, Expect::RolledBack, true},
        {"every answer 500 for a minute", Fault::Errors500, 60, 0, Expect::RolledBack, true},
        {"malformed feed", Fault::MalformedFeed, 30, 24, Expect::Applied, true},
        {"answers slower than the receive timeout", Fault::Slow, 45, 0, Expect::RolledBack, true},
        {"live channel never answers pings", Fault::SilentPings, 70, 0, Expect::Applied, false},
        {"sockets dropped every 3 s", Fault::DroppedSockets, 30, 15, Expect::Either, false},
        {"port refusing connections", Fault::Refused, 30, 24, Expect::RolledBack, true},
        {"server back on another address (DNS-SD)", Fault::Moved, 30, 0, Expect::RolledBack, true},
        {"slow feed under an event storm", Fault::FeedStorm, 45, 20, Expect::Applied, false},
    };
    for (const Row &row : rows) {
        const int seconds = fullMatrix() ? row.fullSeconds : row.testRunSeconds;
        if (seconds > 0)
            QTest::newRow(row.name) << int(row.kind) << seconds << int(row.expect) << row.stale;
    }
}

void TestE2eFaults::fault()
{
    QFETCH(int, kind);
    QFETCH(int, faultSeconds);
    QFETCH(int, expect);
    QFETCH(bool, staleExpected);
    const Fault fault = Fault(kind);
    if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));

    E2eSession session;
    std::unique_ptr<AvahiRig> rig;
    QString branch = QStringLiteral("branch-1");
    if (fault == Fault::Moved) {
        // The simulator in a network namespace of its own, advertised by its
        // own avahi-daemon; the display browses through another on the host.
        if (const QString why = AvahiRig::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        rig = std::make_unique<AvahiRig>();
        if (const QString why = rig->createNamespace(); !why.isEmpty())
            QSKIP(qPrintable("no network namespace: " + why));
        QString error = rig->startHostDaemons({rig->hostInterface()});
        if (error.startsWith(QLatin1String(AvahiRig::kConflict)))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = rig->startNamespaceDaemons();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", rig->hostBusAddress().toUtf8());
        session.setSimulatorPlace({.wrapper = {"ip", "netns", "exec", rig->namespaceName()},
                                   .host = QString::fromLatin1(AvahiRig::namespaceAddress),
                                   .environment = rig->environment(true),
                                   .advertise = true});
    }

    QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
    QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
    QJsonObject prefs = session.signedInCook();
    prefs.insert("tarlon_kds.branch_id", branch);
    session.setPreferences(prefs);
    QStringList ticketKeys;
    for (const QJsonObject &o : {order("3", {item("p-plov", 2), item("p-achichuk")}),
                                 order("5", {item("p-lagman"), item("p-manti", 3)}),
                                 order("8", {item("p-shurpa"), item("p-caesar")}),
                                 order("11", {item("p-dimlama"), item("p-fries", 2)})}) {
        const QJsonValue added = session.simulatorAdmin("POST", "/sim/orders", o);
        QVERIFY2(added.isObject(), "the simulator did not take an order");
        ticketKeys << "kds-ticket-" + added.toObject().value("id").toString();
    }
    const QString stoppedId = ticketKeys.at(1).mid(QStringLiteral("kds-ticket-").size());
    QVERIFY(session.simulatorAdmin("POST", "/sim/orders/" + stoppedId + "/stop", {{"reason", "Guest left"}}).isObject());
    const auto stopOnServer = [&]() -> std::optional<bool> {
        const QJsonValue listed = session.simulatorAdmin("GET", "/sim/orders");
        if (!listed.isArray() && !listed.isObject())
            return std::nullopt;
        const QJsonArray open = listed.isArray() ? listed.toArray() : listed.toObject().value("orders").toArray();
        for (const QJsonValue &o : open)
            if (o.toObject().value("id").toString() == stoppedId)
                return o.toObject().value("stop").toBool();
        return false;
    };

    QVERIFY2(session.startKds(), qPrintable(session.lastError()));
    QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000), qPrintable(session.kdsOutput()));
    QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
    for (const QString &key : std::as_const(ticketKeys))
        QVERIFY2(session.waitForView(key), qPrintable(key + " not on the board\n" + session.kdsOutput()));
    QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-action")), "the stop did not reach the board");
    QVERIFY(session.waitForStillScreen());
    const QString preferencesBefore = session.preferencesText();

    // The fault starts right after a good refresh: the stale strip is due 20 s later.
    const qint64 waitFrom = session.elapsedMs();
    QVERIFY2(QTest::qWaitFor([&] { return goodPollAfter(session, waitFrom).has_value(); }, 10'000),
             "no refresh reached the simulator");
    const qint64 lastGood = *goodPollAfter(session, waitFrom);
    QString movedUrl;
    switch (fault) {
    case Fault::Killed:
        session.killSimulator();
        break;
    case Fault::Errors500:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults", {{"errorRatePercent", 100}}).isObject());
        break;
    case Fault::MalformedFeed:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults", {{"malformedFeed", true}}).isObject());
        break;
    case Fault::Slow:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults", {{"delayMs", 35'000}}).isObject());
        break;
    case Fault::SilentPings:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults", {{"silentPings", true}}).isObject());
        break;
    case Fault::FeedStorm:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults",
                                       {{"feedDelayMs", kStormFeedDelayMs}, {"eventStreamMs", kStormEventEveryMs}})
                    .isObject());
        break;
    case Fault::DroppedSockets:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults", {{"dropSocketsEverySeconds", 3}}).isObject());
        break;
    case Fault::Refused:
        QVERIFY(session.simulatorAdmin("POST", "/sim/faults/refuse", {{"seconds", faultSeconds}}).isObject());
        break;
    case Fault::Moved: {
        // The server's machine goes away and comes back with another address.
        session.killSimulator();
        const QString ns = rig->namespaceName();
        const QString nsIf = rig->namespaceInterface();
        QCOMPARE(AvahiRig::run("ip", {"-n", ns, "addr", "del", QString::fromLatin1(AvahiRig::namespaceAddress) + "/30",
                                      "dev", nsIf}),
                 QString());
        QCOMPARE(AvahiRig::run("ip", {"addr", "add", kMovedHostSide + "/30", "dev", rig->hostInterface()}), QString());
        break;
    }
    }
    const qint64 faultAt = session.elapsedMs();

    // A cook acknowledges the stop while the fault lasts. A tap lost on a
    // busy machine (or landing on a line, which opens the picker) is tried
    // again; the acknowledgement went out once the display tried to send it.
    const QString stoppedKey = "kds-ticket-" + stoppedId;
    const QString ackPath = "/api/v1/kds/orders/" + stoppedId + "/ack-stop";
    const auto ackSent = [&](qint64 since) {
        for (const E2eSession::TimedLine &line : session.kdsLines())
            if (line.atMs >= since && line.text.contains("✗ PATCH " + ackPath))
                return true;
        for (const E2eSession::TimedLine &line : session.simulatorLines())
            if (line.atMs >= since && line.text.contains("PATCH " + ackPath))
                return true;
        return firstChange(session, stoppedKey, false, since).has_value();
    };
    bool acknowledged = false;
    for (int attempt = 0; attempt < 3 && !acknowledged; ++attempt) {
        const qint64 tapAt = session.elapsedMs();
        QVERIFY2(session.tap(QStringLiteral("kds-ticket-action")), qPrintable(session.lastError()));
        acknowledged = QTest::qWaitFor([&] { return ackSent(tapAt); }, 5'000);
        if (!acknowledged && session.view(QStringLiteral("kds-rung-PENDING")))
            QVERIFY(session.key(QStringLiteral("Escape")));
    }
    QVERIFY2(acknowledged, "the acknowledgement never went out");

    // A waiter fires an order mid-fault: the board must still take it in.
    std::optional<qint64> newTicketAfter;
    if (fault == Fault::FeedStorm) {
        const QJsonValue added = session.simulatorAdmin("POST", "/sim/orders", order("14", {item("p-plov")}));
        QVERIFY(added.isObject());
        const qint64 firedAt = session.elapsedMs();
        const QString key = "kds-ticket-" + added.toObject().value("id").toString();
        // The coalescing, at most two feed answers, and the probe's look.
        const int bound = 250 + 2 * (kStormFeedDelayMs + 500) + 250;
        QVERIFY2(session.waitForView(key, bound + 5'000), "the new ticket never showed during the storm");
        newTicketAfter = firstChange(session, key, true, firedAt - 1).value_or(session.elapsedMs()) - firedAt;
        QVERIFY2(*newTicketAfter <= bound, qPrintable("the new ticket showed only after " + seconds(*newTicketAfter)));
        ticketKeys << key;
    }

    // The fault runs its course.
    const qint64 endAt = faultAt + faultSeconds * 1000LL;
    (void)QTest::qWaitFor([&] {
        (void)session.kdsLines();
        return session.elapsedMs() >= endAt;
    }, int(endAt - session.elapsedMs()) + 1'000);
    QStringList missing;
    for (const QString &key : std::as_const(ticketKeys))
        if (key != stoppedKey && !session.view(key))
            missing << key;
    const bool keptTickets = missing.isEmpty();
    // The stop shows again when the acknowledgement was rolled back. (A
    // refused request fails within one look of the probe, so the ticket may
    // never be seen gone.)
    const bool stopOnBoard = session.view(QStringLiteral("kds-ticket-action")).has_value();
    (void)session.screenshot(QStringLiteral("fault-%1").arg(kind));

    // The server is back: timed by the simulator's own line, printed before
    // the display can see the change.
    const auto simulatorSaid = [&](const QString &text, qint64 since) -> std::optional<qint64> {
        for (const E2eSession::TimedLine &line : session.simulatorLines())
            if (line.atMs >= since && line.text.contains(text))
                return line.atMs;
        return std::nullopt;
    };
    const qint64 endingAt = session.elapsedMs();
    QString backLine = QStringLiteral("Listening on");
    switch (fault) {
    case Fault::Killed:
        QVERIFY2(session.restartSimulator(), qPrintable(session.lastError()));
        break;
    case Fault::Refused:
        backLine = QStringLiteral("Accepting connections again");
        QVERIFY2(QTest::qWaitFor([&] { return simulatorSaid(backLine, faultAt).has_value(); }, 10'000),
                 "the simulator kept refusing");
        break;
    case Fault::Moved: {
        QCOMPARE(AvahiRig::run("ip", {"-n", rig->namespaceName(), "addr", "add", kMovedHost + "/30", "dev",
                                      rig->namespaceInterface()}),
                 QString());
        auto place = E2eSession::SimulatorPlace{.wrapper = {"ip", "netns", "exec", rig->namespaceName()},
                                                .host = kMovedHost,
                                                .environment = rig->environment(true),
                                                .advertise = true};
        session.setSimulatorPlace(place);
        QVERIFY2(QTest::qWaitFor([&] { return session.restartSimulator(); }, 10'000), qPrintable(session.lastError()));
        movedUrl = session.simulatorUrl();
        break;
    }
    default:
        backLine = QStringLiteral("POST /sim/faults/clear");
        QVERIFY(QTest::qWaitFor([&] { return session.simulatorAdmin("POST", "/sim/faults/clear").isObject(); }, 10'000));
        break;
    }
    const std::optional<qint64> back = simulatorSaid(backLine, fault == Fault::Refused ? faultAt : endingAt);
    QVERIFY2(back, qPrintable("the simulator never said " + backLine));
    const qint64 backAt = *back;

    // Fresh again: the strip goes (when it came) and a good refresh lands.
    const QString strip = QStringLiteral("kds-alert-strip");
    const std::optional<qint64> staleAt = firstChange(session, strip, true, faultAt - 5'000);
    std::optional<qint64> freshAt;
    if (staleAt) {
        if (QTest::qWaitFor([&] {
                (void)session.kdsLines();
                return !session.view(strip).has_value();
            }, 40'000))
            freshAt = firstChange(session, strip, false, backAt - 1);
    }
    QVERIFY2(QTest::qWaitFor([&] { return goodPollAfter(session, backAt).has_value(); }, 15'000),
             "no good refresh after the server came back");

    // What became of the acknowledgement.
    QVERIFY(QTest::qWaitFor([&] { return session.waitForStillScreen(); }, 10'000));
    QStringList texts;
    const int messages = messagesBetween(session, faultAt, session.elapsedMs(), &texts);

    // Rolled back is what the board shows: a server that answers too late may
    // still have done it, which the next refresh then shows. A restarted
    // simulator starts its orders over and cannot say.
    std::optional<bool> stopCleared;
    if (fault != Fault::Killed && fault != Fault::Moved)
        if (const std::optional<bool> stopped = stopOnServer())
            stopCleared = !*stopped;
    const bool rolledBack = stopOnBoard && messages == 1;
    const bool applied = !stopOnBoard && messages == 0 && stopCleared.value_or(false);

    // The preference file: untouched, but for the new address of a moved server.
    QString preferencesExpected = preferencesBefore;
    if (!movedUrl.isEmpty())
        preferencesExpected.replace(QStringLiteral("http://%1:").arg(QString::fromLatin1(AvahiRig::namespaceAddress)),
                                    QStringLiteral("http://%1:").arg(kMovedHost));
    const bool preferencesKept = session.preferencesText() == preferencesExpected;

    // What else the fault did.
    QStringList notes;
    if (newTicketAfter)
        notes << "a ticket fired during the fault showed after " + seconds(*newTicketAfter);
    if (rolledBack && stopCleared.value_or(false) && !session.view(QStringLiteral("kds-ticket-action")))
        notes << "the server did it all the same (its answer came too late); the next refresh showed it";
    for (const E2eSession::TimedLine &line : session.kdsLines()) {
        if (line.atMs > faultAt && line.text.contains(QLatin1String("WS heartbeat missed")))
            notes << "live channel dropped after " + seconds(line.atMs - faultAt) + " of silence, reconnected";
        if (line.atMs > faultAt && line.text.contains(QLatin1String("moved from")))
            notes << "followed to " + movedUrl + " " + seconds(line.atMs - backAt) + " after it came back";
    }

    const QString staleText = staleAt ? seconds(*staleAt - lastGood) : QStringLiteral("never");
    const QString freshText = freshAt ? seconds(*freshAt - backAt) : QStringLiteral("n/a (never stale)");
    const QString actionText = rolledBack ? QStringLiteral("rolled back")
                               : applied  ? QStringLiteral("applied by the server")
                                          : QStringLiteral("UNCLEAR");
    qInfo().noquote() << QStringLiteral("fault-matrix | %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                             .arg(QString::fromLatin1(QTest::currentDataTag()),
                                  keptTickets ? QStringLiteral("kept") : "LOST " + missing.join(' '), staleText,
                                  freshText, actionText, QString::number(messages),
                                  preferencesKept ? (movedUrl.isEmpty() ? QStringLiteral("unchanged")
                                                                        : QStringLiteral("new address only"))
                                                  : QStringLiteral("CHANGED"),
                                  notes.join(QStringLiteral("; ")));
    if (!texts.isEmpty())
        qInfo().noquote() << "  messages:" << texts.join(QStringLiteral(" / "));

    QVERIFY2(keptTickets, qPrintable("tickets lost during the fault: " + missing.join(' ')));
    if (staleExpected) {
        QVERIFY2(staleAt, "the stale strip never came");
        QVERIFY2(*staleAt - lastGood >= kStaleMs - 200, qPrintable("stale after " + staleText));
        QVERIFY2(*staleAt - lastGood <= kStaleMs + 2'000, qPrintable("stale only after " + staleText));
        QVERIFY2(freshAt, "the stale strip did not go");
        QVERIFY2(*freshAt - backAt <= kFreshWithinMs, qPrintable("fresh again only after " + freshText));
    } else {
        QVERIFY2(!staleAt, qPrintable("stale strip during a fault the polls get through, after " + staleText));
    }
    switch (Expect(expect)) {
    case Expect::RolledBack:
        QVERIFY2(rolledBack, qPrintable(QStringLiteral("not rolled back with one message: %1 messages (%2)\n%3")
                                            .arg(messages).arg(texts.join(" / "), session.kdsOutput())));
        break;
    case Expect::Applied:
        QVERIFY2(applied, qPrintable(QStringLiteral("not applied: %1 messages (%2)").arg(messages).arg(texts.join(" / "))));
        break;
    case Expect::Either:
        QVERIFY2(rolledBack || applied, qPrintable(QStringLiteral("%1 messages (%2)").arg(messages).arg(texts.join(" / "))));
        break;
    }
    QVERIFY2(preferencesKept, qPrintable("preference file changed:\n" + preferencesBefore + "\n→\n" + session.preferencesText()));
}

QTEST_GUILESS_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
