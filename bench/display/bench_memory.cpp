// Resident memory of the real display under Xvfb: the board with 60 and with
// 300 tickets, next to a bare Qt Quick window started the same way (the
// floor), the board of 300 once served down to 60 (what a busy board that
// shrinks gives back, against a board started with 60), and its course over a rush on the simulator's generator, sampled
// every 10 s, with a kitchen that serves the oldest tickets to keep the board
// near 60, so tickets come and go. Growth is judged from the 5th minute on.
//   bench_memory [--minutes 30] [--rush 6]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>

namespace {

constexpr int kSampleMs = 10'000;
constexpr double kWarmUpMinutes = 5;

void serveDownTo(DisplayBench &bench, int tickets)
{
    const QJsonArray open = bench.request("GET", QStringLiteral("/sim/orders")).json.toArray();
    for (qsizetype i = 0; i + tickets < open.size(); ++i)
        (void)bench.request("PATCH", QStringLiteral("/api/v1/kds/orders/%1/served")
                                         .arg(open.at(i).toObject().value("id").toString()));
}

// Opens the board, waits for its tickets and a quiet moment, and reads RSS;
// with shrunkTo, then serves the board down to that many tickets and reads
// it again once they have left (in *shrunkMb).
double boardMemory(DisplayBench &bench, int shrunkTo = 0, double *shrunkMb = nullptr, double *homeMb = nullptr)
{
    const int tickets = bench.ticketsInFeed();
    const bool started = bench.startDisplay();
    if (started && homeMb && bench.waitForFirstFrame()) {
        DisplayBench::pause(3'000);
        *homeMb = DisplayBench::residentMb(bench.displayPid());
    }
    if (!started || !bench.openBoard() || !bench.waitForTicketsDrawn(tickets, 300'000)) {
        std::fprintf(stderr, "bench_memory: the board did not show its %d tickets: %s\n", tickets, qPrintable(bench.error()));
        bench.stopDisplay();
        return 0;
    }
    DisplayBench::pause(5'000);
    const double mb = DisplayBench::residentMb(bench.displayPid());
    if (shrunkTo > 0 && shrunkMb) {
        serveDownTo(bench, shrunkTo);
        // The next feed takes them off, then the cards go and the heap settles.
        DisplayBench::pause(15'000);
        *shrunkMb = DisplayBench::residentMb(bench.displayPid());
    }
    bench.stopDisplay();
    return mb;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutesOption("minutes", "How long the rush lasts.", "MIN", "30");
    const QCommandLineOption rushOption("rush", "Generator orders per minute.", "RATE", "6");
    parser.addOptions({minutesOption, rushOption});
    parser.process(app);
    const double minutes = std::max(1.0, parser.value(minutesOption).toDouble());

    DisplayBench bench;
    if (!bench.start(60)) {
        std::fprintf(stderr, "bench_memory: %s\n", qPrintable(bench.error()));
        return 1;
    }
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));

    double bareMb = 0;
    // Drawn as the display draws under Xvfb: OpenGL there is Mesa's software
    // one, which the display passes over and which alone maps some 100 MB.
    QProcessEnvironment software;
    software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    if (bench.startDisplay(software, QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window"))
        && bench.waitForFirstFrame()) {
        DisplayBench::pause(3'000);
        bareMb = DisplayBench::residentMb(bench.displayPid());
    }
    bench.stopDisplay();
    const int fewer = bench.ticketsInFeed();
    double homeMb = 0;
    const double at60 = boardMemory(bench, 0, nullptr, &homeMb);
    for (int i = 60; i < 300; ++i)
        (void)bench.request("POST", QStringLiteral("/sim/orders"), DisplayBench::ticketSpec(i));
    const int more = bench.ticketsInFeed();
    double shrunk = 0;
    const double at300 = boardMemory(bench, fewer, &shrunk);
    if (bareMb <= 0 || at60 <= 0 || at300 <= 0) {
        std::fprintf(stderr, "bench_memory: no figure for the bare window (%.1f), 60 (%.1f) or 300 tickets (%.1f)\n",
                     bareMb, at60, at300);
        return 1;
    }
    std::printf("resident memory (bare software-rendered Qt Quick window, the floor: %.1f MB)\n"
                "  home screen, before the board opens: %6.1f MB\n"
                "  board with %3d tickets: %6.1f MB (goal for 60: at most 100 MB)\n"
                "  board with %3d tickets: %6.1f MB (goal for 300: at most 150 MB), %.3f MB for each ticket added\n"
                "  board of %d served down to %d: %6.1f MB, %+.1f MB against the board started with %d\n",
                bareMb, homeMb, fewer, at60, more, at300, (at300 - at60) / std::max(1, more - fewer), more, fewer, shrunk,
                shrunk - at60, fewer);
    std::fflush(stdout);

    serveDownTo(bench, 60);
    if (!bench.startDisplay() || !bench.openBoard() || !bench.waitForTicketsDrawn(bench.ticketsInFeed(), 300'000)) {
        std::fprintf(stderr, "bench_memory: the board did not show for the rush\n");
        return 1;
    }
    (void)bench.request("POST", QStringLiteral("/sim/generator"),
                        QJsonObject{{"enabled", true}, {"rushRate", parser.value(rushOption).toDouble()}});
    const qint64 pid = bench.displayPid();
    QList<QPair<double, double>> samples; // minute, MB
    const int count = int(minutes * 60'000 / kSampleMs);
    for (int i = 0; i <= count; ++i) {
        if (i > 0)
            DisplayBench::pause(kSampleMs);
        serveDownTo(bench, 60);
        const double mb = DisplayBench::residentMb(pid);
        if (mb <= 0) {
            std::fprintf(stderr, "bench_memory: the display stopped during the rush\n");
            return 1;
        }
        samples.append({i * kSampleMs / 60'000.0, mb});
    }
    (void)bench.request("POST", QStringLiteral("/sim/generator"), QJsonObject{{"enabled", false}});
    bench.stopDisplay();

    double peak = 0, atWarmUp = 0, peakAfterWarmUp = 0;
    for (const auto &[minute, mb] : samples) {
        peak = std::max(peak, mb);
        if (minute <= kWarmUpMinutes)
            atWarmUp = mb;
        else
            peakAfterWarmUp = std::max(peakAfterWarmUp, mb);
    }
    std::printf("rush of %.0f min at %s orders/min, a sample every %d s, about 60 tickets on the board:\n"
                "  first %.1f MB, at %.0f min %.1f MB, last %.1f MB, peak %.1f MB\n"
                "  growth after %.0f min: %+.1f MB to the last sample, %+.1f MB to the peak (goal: under 5 MB)\n",
                minutes, qPrintable(parser.value(rushOption)), kSampleMs / 1000, samples.first().second,
                kWarmUpMinutes, atWarmUp, samples.last().second, peak, kWarmUpMinutes,
                samples.last().second - atWarmUp, peakAfterWarmUp - atWarmUp);
    std::printf("  samples (min MB):");
    for (qsizetype i = 0; i < samples.size(); i += 6)
        std::printf(" %.0f:%.1f", samples.at(i).first, samples.at(i).second);
    std::printf("\nmachine: %s\n", qPrintable(DisplayBench::machineLoad()));
    return 0;
}
