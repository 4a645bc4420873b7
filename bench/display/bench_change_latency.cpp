// Change-to-screen latency of the real display: a waiter fires an order, a
// cook at another screen moves a line, the cashier stops an order, and this
// display shows it. 200 changes at random 0.5-2 s intervals on a board of
// about 60 tickets, first with the live channel announcing them, then with it
// silent (polling only). A change starts when the simulator notes it in its
// feed and ends with the first frame swapped after the display drew the
// ticket at that version; both times are the machine's monotonic clock. A
// ticket scrolled out of sight is not drawn, so no frame shows its change:
// it ends when its card took the change, which it shows once scrolled to
// (counted apart as "below the fold").
// The floor of this design is measured in the same run: the 250 ms
// coalescing, the feed's round trip (this side asks for the same feed between
// changes) and one frame at 60 Hz; polling adds the wait for the next poll,
// uniform over its 5 s.
//   bench_change_latency [--changes 200] [--seed 1] [--path live|polling|both] [--display-log FILE]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kCoalesceMs = 250;
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kPollMs = 5000;
constexpr int kBoardSize = 60;

struct Change {
    QString kind;
    QString orderId;
    qint64 requestedNs = 0;
};

// One change as the POS side makes it; the order it touched, or empty.
// `recent`: orders changed lately, which the display may not have seen yet.
Change makeChange(DisplayBench &bench, QRandomGenerator &random, const QSet<QString> &recent)
{
    const QJsonArray open = bench.request("GET", QStringLiteral("/sim/orders")).json.toArray();
    QList<QJsonObject> movable; // orders with a line still to cook, not stopped
    for (const QJsonValue &v : open) {
        const QJsonObject o = v.toObject();
        if (o.value("stop").toBool() || o.value("status").toString() == QLatin1String("CANCELLED"))
            continue;
        for (const QJsonValue &line : o.value("items").toArray())
            if (line.toObject().value("itemStatus").toString() != QLatin1String("READY")) {
                movable.append(o);
                break;
            }
    }
    const double roll = random.generateDouble();
    Change change;
    if (roll < 0.4 || movable.size() < 5) {
        // A new order; the kitchen serves its oldest ticket to stay near the
        // board size, but none that changed lately: a change gone before the
        // display's next poll would count as never shown.
        if (open.size() >= kBoardSize)
            for (const QJsonValue &v : open)
                if (const QString id = v.toObject().value("id").toString(); !recent.contains(id)) {
                    (void)bench.request("PATCH", QStringLiteral("/api/v1/kds/orders/%1/served").arg(id));
                    break;
                }
        change.kind = QStringLiteral("new order");
        change.requestedNs = DisplayBench::monotonicNs();
        change.orderId = bench.request("POST", QStringLiteral("/sim/orders"),
                                       DisplayBench::ticketSpec(int(random.bounded(1000))))
                             .json.toObject().value("id").toString();
        return change;
    }
    const QJsonObject order = movable.at(random.bounded(int(movable.size())));
    change.orderId = order.value("id").toString();
    if (roll < 0.85) {
        const QJsonArray lines = order.value("items").toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines.at(i).toObject();
            const QString status = line.value("itemStatus").toString();
            if (status == QLatin1String("READY"))
                continue;
            const QString next = status == QLatin1String("PENDING") ? QStringLiteral("COOKING") : QStringLiteral("READY");
            change.kind = QStringLiteral("line %1 of %2 %3→%4").arg(i + 1).arg(lines.size()).arg(status, next);
            change.requestedNs = DisplayBench::monotonicNs();
            const auto answer = bench.request(
                "PATCH", QStringLiteral("/api/v1/kds/orders/%1/items/%2/status").arg(change.orderId, line.value("id").toString()),
                QJsonObject{{"status", next}});
            if (answer.status != 200)
                change.orderId.clear();
            return change;
        }
    }
    change.kind = QStringLiteral("stop");
    change.requestedNs = DisplayBench::monotonicNs();
    if (bench.request("POST", QStringLiteral("/sim/orders/%1/stop").arg(change.orderId),
                      QJsonObject{{"reason", "Mijoz kutib turibdi"}}).status != 200)
        change.orderId.clear();
    return change;
}

struct PathResult {
    QList<double> latencyMs;
    QList<double> roundTripMs;
    int missed = 0;
    int belowFold = 0; // changes to tickets scrolled out of sight
    QStringList slow; // where the slowest changes spent their time
};

// The first of `times` at or after `from`, as milliseconds after `origin`.
QString after(const QList<qint64> &times, qint64 from, qint64 origin)
{
    const auto it = std::lower_bound(times.cbegin(), times.cend(), from);
    return it == times.cend() ? QStringLiteral("-") : QString::number((*it - origin) / 1e6, 'f', 1);
}

PathResult runPath(DisplayBench &bench, int changes, QRandomGenerator &random)
{
    PathResult result;
    QList<Change> made;
    for (int i = 0; i < changes; ++i) {
        const int gap = 500 + int(random.bounded(1501));
        // The feed's round trip, sampled between changes under the same load.
        DisplayBench::pause(gap / 2);
        result.roundTripMs.append(bench.feed().roundTripNs / 1e6);
        DisplayBench::pause(gap - gap / 2);
        QSet<QString> recent;
        for (const Change &c : std::as_const(made))
            if (DisplayBench::monotonicNs() - c.requestedNs < qint64((kPollMs + 2'000) * 1e6))
                recent.insert(c.orderId);
        const Change change = makeChange(bench, random, recent);
        if (!change.orderId.isEmpty())
            made.append(change);
    }
    DisplayBench::pause(int(kPollMs) + 2'000); // the last change reaches the screen by a poll at the latest

    // When each change entered the feed, and at which version of its order.
    QHash<QString, QList<QPair<qint64, int>>> notes; // order id → (ns, version)
    for (const DisplayBench::ChangeNote &note : bench.changeNotes())
        notes[note.orderId].append({note.ns, note.version});
    const QList<DisplayBench::Frame> frames = bench.frames();
    const QList<qint64> liveEvents = bench.steps(QStringLiteral("live event")),
                        asked = bench.steps(QStringLiteral("feed asked")),
                        read = bench.steps(QStringLiteral("feed read")),
                        applied = bench.steps(QStringLiteral("feed applied")),
                        swaps = bench.steps(QStringLiteral("swap"));
    const QList<QPair<qint64, QString>> undrawn = bench.undrawnMarks();
    for (const Change &change : std::as_const(made)) {
        std::optional<QPair<qint64, int>> entered;
        for (const auto &note : notes.value(change.orderId))
            if (note.first >= change.requestedNs) {
                entered = note;
                break;
            }
        std::optional<qint64> shown;
        if (entered) {
            bool belowFold = false;
            shown = DisplayBench::shownAt(change.orderId, entered->second, entered->first, frames, undrawn, &belowFold);
            result.belowFold += belowFold ? 1 : 0;
        }
        if (shown) {
            result.latencyMs.append((*shown - entered->first) / 1e6);
        } else {
            ++result.missed;
            result.slow << QStringLiteral("not seen: %1 %2%3").arg(change.kind, change.orderId,
                                                                  entered ? QString() : QStringLiteral(" (never entered the feed)"));
        }
        // A change well above the floor: which step held it.
        if (shown && *shown - entered->first > qint64((kCoalesceMs + 100) * 1e6) && result.slow.size() < 40) {
            const qint64 origin = entered->first;
            const auto a = std::lower_bound(applied.cbegin(), applied.cend(), origin);
            result.slow << QStringLiteral("%1 ms, %2 %3: live event %4, feed asked %5, read %6, applied %7 ms, "
                                          "next frame %8 ms")
                               .arg((*shown - origin) / 1e6, 0, 'f', 1)
                               .arg(change.kind, change.orderId, after(liveEvents, origin, origin),
                                    after(asked, origin, origin), after(read, origin, origin),
                                    after(applied, origin, origin),
                                    a == applied.cend() ? QStringLiteral("-") : after(swaps, *a, origin));
        }
    }
    return result;
}

void print(const char *path, const PathResult &r, double waitP50, double waitP95, double waitP99, double goalP99)
{
    using B = DisplayBench;
    const double rtt50 = B::percentile(r.roundTripMs, 0.5), rtt95 = B::percentile(r.roundTripMs, 0.95),
                 rtt99 = B::percentile(r.roundTripMs, 0.99);
    std::printf("change to screen, %s: %lld changes (%d not seen; %d to tickets below the fold, timed to when\n"
                "  their card took the change, which it shows once scrolled to)\n"
                "  p50 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f)\n"
                "  p95 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f)\n"
                "  p99 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f); goal %s\n"
                "  max %7.1f ms\n",
                path, qlonglong(r.latencyMs.size()), r.missed, r.belowFold,
                B::percentile(r.latencyMs, 0.5), waitP50 + rtt50 + kFrameMs, waitP50, rtt50, kFrameMs,
                B::percentile(r.latencyMs, 0.95), waitP95 + rtt95 + kFrameMs, waitP95, rtt95, kFrameMs,
                B::percentile(r.latencyMs, 0.99), waitP99 + rtt99 + kFrameMs, waitP99, rtt99, kFrameMs,
                qPrintable(goalP99 > 0 ? QStringLiteral("under %1 ms").arg(goalP99, 0, 'f', 1)
                                       : QStringLiteral("under 5300 ms")),
                B::percentile(r.latencyMs, 1.0));
    if (!r.slow.isEmpty() && qEnvironmentVariableIsSet("KDS_BENCH_VERBOSE"))
        std::printf("  slowest (times after the change entered the feed):\n    %s\n",
                    qPrintable(r.slow.join(QStringLiteral("\n    "))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption changesOption("changes", "Changes per path.", "N", "200");
    const QCommandLineOption seedOption("seed", "Seed of the changes.", "SEED", "1");
    const QCommandLineOption pathOption("path", "Which path: live, polling or both.", "PATH", "both");
    const QCommandLineOption displayLogOption("display-log", "Where to keep the display's output.", "FILE");
    parser.addOptions({changesOption, seedOption, pathOption, displayLogOption});
    parser.process(app);
    const int changes = std::max(1, parser.value(changesOption).toInt());
    QRandomGenerator random(parser.value(seedOption).toUInt());

    DisplayBench bench;
    if (!bench.start(kBoardSize) || !bench.startDisplay() || !bench.openBoard()
        || !bench.waitForTicketsDrawn(bench.ticketsInFeed())) {
        std::fprintf(stderr, "bench_change_latency: %s\n", qPrintable(bench.error()));
        return 1;
    }
    DisplayBench::pause(3'000);
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));

    const QString path = parser.value(pathOption);
    PathResult live;
    if (path != QLatin1String("polling")) {
        live = runPath(bench, changes, random);
        const double liveFloorP99 = kCoalesceMs + DisplayBench::percentile(live.roundTripMs, 0.99) + kFrameMs;
        print("live channel on", live, kCoalesceMs, kCoalesceMs, kCoalesceMs, liveFloorP99 + 50);
    }
    PathResult polling;
    if (path != QLatin1String("live")) {
        (void)bench.request("POST", QStringLiteral("/sim/faults"), QJsonObject{{"silentEvents", true}});
        polling = runPath(bench, changes, random);
        print("live channel silent (polling only)", polling, 0.5 * kPollMs, 0.95 * kPollMs, 0.99 * kPollMs, 0);
    }
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    if (const QString log = parser.value(displayLogOption); !log.isEmpty()) {
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench.session().kdsOutput().toUtf8()) < 0)
            std::fprintf(stderr, "could not write %s\n", qPrintable(log));
    }
    bench.stopDisplay();
    return live.missed + polling.missed > 0 ? 1 : 0;
}
