// Start-up of the real display under Xvfb, from starting the process to its
// first frame (the home screen, with stored settings of a signed-in cook),
// and to the first frame that shows all 60 tickets of the board (ORDERS is
// tapped as soon as the home screen is up, as a cook would). The floor is a
// bare Qt Quick window started the same way, in the same run, with Qt's own
// renderer and with the software one the display chooses where OpenGL is a
// software rasteriser (the stricter floor judges); runs take turns so that a
// change of the machine's load hits all of them.
//   bench_startup [--runs 7]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    QList<double> bareMs, bareSoftwareMs, homeMs, boardMs, tapMs;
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
        const qint64 started = DisplayBench::monotonicNs();
        if (!bench.startDisplay()) {
            std::fprintf(stderr, "bench_startup: %s\n", qPrintable(bench.error()));
            return 1;
        }
        const auto home = bench.waitForFirstFrame();
        const qint64 tapped = DisplayBench::monotonicNs();
        const bool opened = home && bench.openBoard();
        const auto board = opened ? bench.waitForTicketsDrawn(bench.ticketsInFeed()) : std::nullopt;
        bench.stopDisplay();
        if (!bareFrames[0] || !bareFrames[1] || !home || !board) {
            std::fprintf(stderr, "bench_startup: run %d did not reach its frames\n", run + 1);
            return 1;
        }
        bareMs.append(*bareFrames[0] / 1e6);
        bareSoftwareMs.append(*bareFrames[1] / 1e6);
        homeMs.append((*home - started) / 1e6);
        boardMs.append((*board - started) / 1e6);
        tapMs.append((tapped - started) / 1e6);
        DisplayBench::pause(500);
    }
    const double bareMedian = DisplayBench::percentile(bareMs, 0.5);
    const double softwareMedian = DisplayBench::percentile(bareSoftwareMs, 0.5);
    const double floor = std::min(bareMedian, softwareMedian);
    const double homeMedian = DisplayBench::percentile(homeMs, 0.5);
    const double boardMedian = DisplayBench::percentile(boardMs, 0.5);
    std::printf("start-up to first frame, median of %d starts (1920x1080 Xvfb):\n"
                "  bare Qt Quick window, Qt's own renderer      %7.1f ms\n"
                "  bare Qt Quick window, software renderer     %7.1f ms\n"
                "  home screen                                 %7.1f ms = %.2fx the floor of %.1f ms (goal: within 2x)\n"
                "  board with its tickets                      %7.1f ms = %.2fx the floor (ORDERS tapped at %.1f ms)\n",
                runs, bareMedian, softwareMedian, homeMedian, homeMedian / floor, floor, boardMedian,
                boardMedian / floor, DisplayBench::percentile(tapMs, 0.5));
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    return 0;
}
