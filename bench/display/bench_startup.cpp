// Start-up of the real display under Xvfb, from starting the process to its
// first frame (the home screen, with stored settings of a signed-in cook),
// by phase (the display's own "phase" notes: its entry, the application
// object, the preference file, the window mode, the fonts, the QML engine,
// the QML modules and the home screen, the window shown, then the first
// layout and frame), and from the tap on ORDERS to the first frame that shows
// all the board's tickets: 60 of one to six lines, then 300 of 10 to 14 lines
// (a big venue at its peak). The floor is a bare Qt Quick window started the
// same way, in the same run, with Qt's own renderer and with the software one
// the display chooses where OpenGL is a software rasteriser (the stricter
// floor judges); runs take turns so that a change of the machine's load hits
// all of them.
//   bench_startup [--runs 7]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

struct BoardStart {
    double homeMs = 0;
    double tapMs = 0; // from the tap to the board's first frame with every ticket
    QList<QPair<QString, double>> phases; // each phase's own share, in order
};

std::optional<BoardStart> startOnce(DisplayBench &bench, int timeoutMs)
{
    const qint64 started = DisplayBench::monotonicNs();
    if (!bench.startDisplay()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(bench.error()));
        return std::nullopt;
    }
    const auto home = bench.waitForFirstFrame();
    const qint64 tapped = DisplayBench::monotonicNs();
    const bool opened = home && bench.openBoard();
    const auto board = opened ? bench.waitForTicketsDrawn(bench.ticketsInFeed(), timeoutMs) : std::nullopt;
    BoardStart result;
    if (home) {
        qint64 before = started;
        for (const auto &[name, ns] : bench.phases()) {
            result.phases.append({name, (ns - before) / 1e6});
            before = ns;
        }
        result.phases.append({QStringLiteral("first layout and frame"), (*home - before) / 1e6});
    }
    bench.stopDisplay();
    if (!home || !board) {
        std::fprintf(stderr, "bench_startup: a start did not reach its frames: %s\n", qPrintable(bench.error()));
        return std::nullopt;
    }
    result.homeMs = (*home - started) / 1e6;
    result.tapMs = (*board - tapped) / 1e6;
    return result;
}

void serveAll(DisplayBench &bench)
{
    for (const QJsonValue &order : bench.request("GET", QStringLiteral("/sim/orders")).json.toArray())
        (void)bench.request("PATCH", QStringLiteral("/api/v1/kds/orders/%1/served")
                                         .arg(order.toObject().value("id").toString()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption("runs", "Starts of each program.", "N", "7");
    parser.addOptions({runsOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");
    constexpr int kTickets = 60;

    DisplayBench bench;
    if (!bench.start(kTickets)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(bench.error()));
        return 1;
    }
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    const int tickets = bench.ticketsInFeed();
    QList<double> bareMs, bareSoftwareMs, homeMs, tapMs;
    QStringList phaseNames;
    QHash<QString, QList<double>> phaseMs;
    for (int run = 0; run < runs; ++run) {
        std::optional<qint64> bareFrames[2];
        for (int renderer = 0; renderer < 2; ++renderer) {
            QProcessEnvironment env;
            if (renderer == 1)
                env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
            const qint64 bareStarted = DisplayBench::monotonicNs();
            if (!bench.startDisplay(env, bare)) {
                std::fprintf(stderr, "bench_startup: %s\n", qPrintable(bench.error()));
                return 1;
            }
            if (const auto frame = bench.waitForFirstFrame())
                bareFrames[renderer] = *frame - bareStarted;
            bench.stopDisplay();
            DisplayBench::pause(500);
        }

        DisplayBench::pause(500);
        const std::optional<BoardStart> start = startOnce(bench, 60'000);
        if (!bareFrames[0] || !bareFrames[1] || !start) {
            std::fprintf(stderr, "bench_startup: run %d did not reach its frames\n", run + 1);
            return 1;
        }
        bareMs.append(*bareFrames[0] / 1e6);
        bareSoftwareMs.append(*bareFrames[1] / 1e6);
        homeMs.append(start->homeMs);
        tapMs.append(start->tapMs);
        for (const auto &[name, ms] : start->phases) {
            if (!phaseNames.contains(name))
                phaseNames << name;
            phaseMs[name] << ms;
        }
        DisplayBench::pause(500);
    }
    const double bareMedian = DisplayBench::percentile(bareMs, 0.5);
    const double softwareMedian = DisplayBench::percentile(bareSoftwareMs, 0.5);
    const double floor = std::min(bareMedian, softwareMedian);
    const double homeMedian = DisplayBench::percentile(homeMs, 0.5);
    std::printf("start-up to first frame, median of %d starts (1920x1080 Xvfb):\n"
                "  bare Qt Quick window, Qt's own renderer      %7.1f ms\n"
                "  bare Qt Quick window, software renderer     %7.1f ms\n"
                "  home screen                                 %7.1f ms = %.2fx the floor of %.1f ms (goal: within 2x)\n",
                runs, bareMedian, softwareMedian, homeMedian, homeMedian / floor, floor);
    std::printf("  the home screen by phase (median of each phase's own share):\n");
    for (const QString &name : std::as_const(phaseNames))
        std::printf("    %-40s %7.1f ms\n", qPrintable(name == QLatin1String("main") ? QStringLiteral("process start to main()") : name),
                    DisplayBench::percentile(phaseMs.value(name), 0.5));
    std::printf("  board with %d tickets: first frame with all of them %7.1f ms after ORDERS is tapped (goal: within 150 ms)\n",
                tickets, DisplayBench::percentile(tapMs, 0.5));
    std::fflush(stdout);

    // A big venue at its peak: 300 tickets of 10 to 14 lines.
    serveAll(bench);
    for (int i = 0; i < 300; ++i)
        (void)bench.request("POST", QStringLiteral("/sim/orders"), DisplayBench::ticketSpec(i, 10 + i % 5));
    const int big = bench.ticketsInFeed();
    QList<double> bigMs;
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
        DisplayBench::pause(500);
        const std::optional<BoardStart> start = startOnce(bench, 120'000);
        if (!start)
            return 1;
        bigMs << start->tapMs;
    }
    std::printf("  board with %d tickets of 10-14 lines: first frame with all of them %7.1f ms after ORDERS is tapped "
                "(goal: within 1000 ms), median of %lld starts\n",
                big, DisplayBench::percentile(bigMs, 0.5), qlonglong(bigMs.size()));
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    return 0;
}
