// Change-to-screen latency of the real display: a waiter fires an order, a
// cook at another screen moves a line, the cashier stops an order, and this
// display shows it. 200 changes at random 0.5-2 s intervals on a board of
// about 60 tickets, first with the live channel announcing them, then with it
// silent (polling only). A change starts when the simulator notes it in its
// feed and ends with the first frame swapped after the display drew the
// ticket at that version; both times are the machine's monotonic clock.
// The floor of this design is measured in the same run: the 250 ms
// coalescing, the feed's round trip (this side asks for the same feed between
// changes) and one frame at 60 Hz; polling adds the wait for the next poll,
// uniform over its 5 s.
//   bench_change_latency [--changes 200] [--seed 1]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>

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
Change makeChange(DisplayBench &bench, QRandomGenerator &random)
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
        // A new order; the kitchen serves its oldest ticket to stay near the board size.
        if (open.size() >= kBoardSize)
            (void)bench.request("PATCH", QStringLiteral("/api/v1/kds/orders/%1/served")
                                             .arg(open.first().toObject().value("id").toString()));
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
        for (const QJsonValue &v : order.value("items").toArray()) {
            const QJsonObject line = v.toObject();
            const QString status = line.value("itemStatus").toString();
            if (status == QLatin1String("READY"))
                continue;
            change.kind = QStringLiteral("line status");
            change.requestedNs = DisplayBench::monotonicNs();
            const auto answer = bench.request(
                "PATCH", QStringLiteral("/api/v1/kds/orders/%1/items/%2/status").arg(change.orderId, line.value("id").toString()),
                QJsonObject{{"status", status == QLatin1String("PENDING") ? "COOKING" : "READY"}});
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
};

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
        const Change change = makeChange(bench, random);
        if (!change.orderId.isEmpty())
            made.append(change);
    }
    DisplayBench::pause(int(kPollMs) + 2'000); // the last change reaches the screen by a poll at the latest

    // When each change entered the feed, and at which version of its order.
    QHash<QString, QList<QPair<qint64, int>>> notes; // order id → (ns, version)
    for (const QJsonValue &v : bench.request("GET", QStringLiteral("/sim/changes")).json.toArray()) {
        const QJsonObject note = v.toObject();
        notes[note.value("orderId").toString()].append(
            {note.value("monotonicNs").toString().toLongLong(), note.value("version").toInt()});
    }
    const QList<DisplayBench::Frame> frames = bench.frames();
    for (const Change &change : std::as_const(made)) {
        std::optional<QPair<qint64, int>> entered;
        for (const auto &note : notes.value(change.orderId))
            if (note.first >= change.requestedNs) {
                entered = note;
                break;
            }
        std::optional<qint64> shown;
        if (entered) {
            for (const DisplayBench::Frame &frame : frames) {
                if (frame.ns < entered->first)
                    continue;
                for (const QString &mark : frame.marks)
                    if (mark.section(QLatin1Char('@'), 0, 0) == change.orderId
                        && mark.section(QLatin1Char('@'), 1).toInt() >= entered->second)
                        shown = frame.ns;
                if (shown)
                    break;
            }
        }
        if (shown)
            result.latencyMs.append((*shown - entered->first) / 1e6);
        else
            ++result.missed;
    }
    return result;
}

void print(const char *path, const PathResult &r, double waitP50, double waitP95, double waitP99, double goalP99)
{
    using B = DisplayBench;
    const double rtt50 = B::percentile(r.roundTripMs, 0.5), rtt95 = B::percentile(r.roundTripMs, 0.95),
                 rtt99 = B::percentile(r.roundTripMs, 0.99);
    std::printf("change to screen, %s: %lld changes (%d not seen)\n"
                "  p50 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f)\n"
                "  p95 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f)\n"
                "  p99 %7.1f ms   floor %7.1f ms (wait %.0f + feed round trip %.1f + frame %.1f); goal %s\n"
                "  max %7.1f ms\n",
                path, qlonglong(r.latencyMs.size()), r.missed,
                B::percentile(r.latencyMs, 0.5), waitP50 + rtt50 + kFrameMs, waitP50, rtt50, kFrameMs,
                B::percentile(r.latencyMs, 0.95), waitP95 + rtt95 + kFrameMs, waitP95, rtt95, kFrameMs,
                B::percentile(r.latencyMs, 0.99), waitP99 + rtt99 + kFrameMs, waitP99, rtt99, kFrameMs,
                qPrintable(goalP99 > 0 ? QStringLiteral("under %1 ms").arg(goalP99, 0, 'f', 1)
                                       : QStringLiteral("under 5300 ms")),
                B::percentile(r.latencyMs, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption changesOption("changes", "Changes per path.", "N", "200");
    const QCommandLineOption seedOption("seed", "Seed of the changes.", "SEED", "1");
    parser.addOptions({changesOption, seedOption});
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

    const PathResult live = runPath(bench, changes, random);
    const double liveFloorP99 = kCoalesceMs + DisplayBench::percentile(live.roundTripMs, 0.99) + kFrameMs;
    print("live channel on", live, kCoalesceMs, kCoalesceMs, kCoalesceMs, liveFloorP99 + 50);

    (void)bench.request("POST", QStringLiteral("/sim/faults"), QJsonObject{{"silentEvents", true}});
    const PathResult polling = runPath(bench, changes, random);
    print("live channel silent (polling only)", polling, 0.5 * kPollMs, 0.95 * kPollMs, 0.99 * kPollMs, 0);
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    bench.stopDisplay();
    return live.missed + polling.missed > 0 ? 1 : 0;
}
