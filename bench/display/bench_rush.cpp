// The rush on the real display under Xvfb: the simulator's generator at rush
// rate, its feed answering late while other tills and screens announce
// changes every 0.3 s, and every 10 s a bump bar on the ticket under the
// cursor: first a bounce (two presses 60 ms apart), then, 5 s later, the key
// held down for 1 s. Prints the feed requests asked, applied and given up;
// change-to-screen p50/p95/p99 next to the floor of the design (250 ms
// coalescing + the feed's delay + its round trip + a frame) and to the bound
// a busy feed allows (the coalescing, two feed answers and a frame); and the
// bumps the server got per press (goal: exactly 1).
//   bench_rush [--minutes 5] [--feed-delay 700] [--event-stream 300] [--rush 6] [--seed 1] [--display-log FILE]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kCoalesceMs = 250;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kBoardSize = 60;
constexpr int kPressEveryMs = 10'000;
constexpr int kBounceGapMs = 60;
constexpr int kHoldMs = 1'000;

// One press of the bump bar as the cook meant it, and what the server got.
struct Press {
    QString kind; // "bounce" or "held"
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

const QRegularExpression kBump(QStringLiteral("PATCH /api/v1/kds/orders/[^/ ]+/(bump|served)[ ?]"));

int bumpsWithin(const QList<E2eSession::TimedLine> &lines, const Press &press)
{
    return int(std::count_if(lines.cbegin(), lines.cend(), [&](const E2eSession::TimedLine &line) {
        return line.atMs >= press.fromMs && line.atMs < press.toMs && kBump.match(line.text).hasMatch();
    }));
}

void printBumps(const char *kind, const QList<Press> &presses, const QList<E2eSession::TimedLine> &lines)
{
    QList<int> sent;
    for (const Press &press : presses)
        if (press.kind == QLatin1String(kind))
            sent << bumpsWithin(lines, press);
    const int presses1 = int(sent.count(1));
    const int none = int(sent.count(0));
    const int more = int(sent.size()) - presses1 - none;
    const int most = sent.isEmpty() ? 0 : *std::max_element(sent.cbegin(), sent.cend());
    std::printf("  %-33s %3lld presses: %d sent 1 bump, %d sent none (nothing to bump there), %d sent more "
                "(most %d); goal 1 each%s\n",
                qPrintable(QStringLiteral("%1:").arg(QLatin1String(kind))), qlonglong(sent.size()), presses1, none,
                more, most, more > 0 ? "  <-- FAIL" : "");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutesOption("minutes", "How long the rush lasts.", "MIN", "5");
    const QCommandLineOption feedDelayOption("feed-delay", "How late the feed answers, ms.", "MS", "700");
    const QCommandLineOption streamOption("event-stream", "Other screens' live events, one every MS.", "MS", "300");
    const QCommandLineOption rushOption("rush", "New orders per minute.", "RATE", "6");
    const QCommandLineOption displayLogOption("display-log", "Where to keep the display's output.", "FILE");
    parser.addOptions({minutesOption, feedDelayOption, streamOption, rushOption, displayLogOption});
    parser.process(app);
    const int minutes = std::max(1, parser.value(minutesOption).toInt());
    const int feedDelayMs = std::max(0, parser.value(feedDelayOption).toInt());
    const int streamMs = std::max(0, parser.value(streamOption).toInt());
    const double rush = std::max(0.1, parser.value(rushOption).toDouble());

    DisplayBench bench;
    if (!bench.start(kBoardSize) || !bench.startDisplay() || !bench.openBoard()
        || !bench.waitForTicketsDrawn(bench.ticketsInFeed())) {
        std::fprintf(stderr, "bench_rush: %s\n", qPrintable(bench.error()));
        return 1;
    }
    E2eSession &session = bench.session();
    DisplayBench::pause(2'000);
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    // The feed's own round trip, before it is slowed down.
    QList<double> roundTripMs;
    for (int i = 0; i < 20; ++i)
        roundTripMs << bench.feed().roundTripNs / 1e6;

    const qint64 rushStartNs = DisplayBench::monotonicNs();
    (void)bench.request("POST", QStringLiteral("/sim/generator"), QJsonObject{{"enabled", true}, {"rushRate", rush}});
    (void)bench.request("POST", QStringLiteral("/sim/faults"),
                        QJsonObject{{"feedDelayMs", feedDelayMs}, {"eventStreamMs", streamMs}});
    // The first key shows the cursor on a ticket; it stays where a bumped one stood.
    (void)session.key(QStringLiteral("Down"));

    QList<Press> presses;
    const qint64 endMs = session.elapsedMs() + qint64(minutes) * 60'000;
    while (session.elapsedMs() < endMs) {
        DisplayBench::pause(kPressEveryMs / 2);
        Press bounce{QStringLiteral("bounce"), session.elapsedMs(), 0};
        (void)session.key(QStringLiteral("Return"));
        DisplayBench::pause(kBounceGapMs);
        (void)session.key(QStringLiteral("Return"));
        DisplayBench::pause(kPressEveryMs / 2 - kBounceGapMs);
        bounce.toMs = session.elapsedMs();
        presses << bounce;
        Press held{QStringLiteral("held"), session.elapsedMs(), 0};
        (void)session.holdKey(QStringLiteral("Return"), kHoldMs);
        presses << held;
    }
    DisplayBench::pause(kPressEveryMs / 2);
    presses.last().toMs = session.elapsedMs();
    for (qsizetype i = 0; i + 1 < presses.size(); ++i)
        if (presses[i].toMs == 0)
            presses[i].toMs = presses[i + 1].fromMs;
    (void)bench.request("POST", QStringLiteral("/sim/faults/clear"));
    (void)bench.request("POST", QStringLiteral("/sim/generator"), QJsonObject{{"enabled", false}});
    DisplayBench::pause(6'000); // the last changes reach the screen

    // Every change of the rush that left a ticket on the board, timed from when
    // it entered the feed to the first frame that drew it.
    const QList<DisplayBench::Frame> frames = bench.frames();
    const QList<QPair<qint64, QString>> undrawn = bench.undrawnMarks();
    const QList<DisplayBench::ChangeNote> notes = bench.changeNotes();
    QSet<QString> left; // tickets that left the board during the rush
    for (const DisplayBench::ChangeNote &note : notes)
        if (!note.orderId.isEmpty()
            && (note.type == QLatin1String("order.served") || note.type == QLatin1String("order.removed")))
            left.insert(note.orderId);
    QList<double> latencyMs;
    int notSeen = 0;
    for (const DisplayBench::ChangeNote &note : notes) {
        if (note.ns < rushStartNs || left.contains(note.orderId) || note.orderId.isEmpty())
            continue;
        if (const auto shown = DisplayBench::shownAt(note.orderId, note.version, note.ns, frames, undrawn))
            latencyMs << (*shown - note.ns) / 1e6;
        else
            ++notSeen;
    }

    const int asked = int(bench.steps(QStringLiteral("feed asked")).size());
    const int applied = int(bench.steps(QStringLiteral("feed applied")).size());
    const int givenUp = int(bench.steps(QStringLiteral("feed given up")).size());
    const int failed = int(bench.steps(QStringLiteral("feed failed")).size());
    const int dropped = int(bench.steps(QStringLiteral("feed dropped")).size());
    std::printf("rush: %d min, %.1f new orders a minute, feed %d ms late, a live event every %d ms; "
                "every %d s a bounced press (%d ms apart) and a key held %d ms\n",
                minutes, rush, feedDelayMs, streamMs, kPressEveryMs / 1000, kBounceGapMs, kHoldMs);
    std::printf("feed requests: %d asked, %d applied, %d given up, %d failed, %d dropped (other stations)\n", asked,
                applied, givenUp, failed, dropped);

    using B = DisplayBench;
    std::printf("change to screen: %lld changes (%d not seen; %d tickets left the board and are not timed)\n",
                qlonglong(latencyMs.size()), notSeen, int(left.size()));
    for (const double p : {0.5, 0.95, 0.99}) {
        const double rtt = B::percentile(roundTripMs, p);
        const double floor = kCoalesceMs + feedDelayMs + rtt + kFrameMs;
        const double bound = kCoalesceMs + 2 * (feedDelayMs + rtt) + kFrameMs;
        std::printf("  p%-3.0f %8.1f ms   floor %7.1f ms (250 + feed delay %d + round trip %.1f + frame %.1f); "
                    "bound %7.1f ms (two feed answers)\n",
                    p * 100, B::percentile(latencyMs, p), floor, feedDelayMs, rtt, kFrameMs, bound);
    }
    std::printf("  max  %8.1f ms\n", B::percentile(latencyMs, 1.0));
    std::printf("bump bar:\n");
    const QList<E2eSession::TimedLine> lines = session.simulatorLines();
    printBumps("bounce", presses, lines);
    printBumps("held", presses, lines);
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));

    if (const QString log = parser.value(displayLogOption); !log.isEmpty()) {
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly) || file.write(session.kdsOutput().toUtf8()) < 0)
            std::fprintf(stderr, "could not write %s\n", qPrintable(log));
    }
    bench.stopDisplay();
    const bool applyAll = givenUp == 0 && applied + failed + dropped >= asked - 1;
    return applyAll && notSeen == 0 ? 0 : 1;
}
