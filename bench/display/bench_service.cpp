// Speed of service on the real display under Xvfb against the simulator.
//
// 1. A history of 90 days x 600 tickets a day in the display's data folder:
//    from the tap on the home screen's Speed of service row to the first
//    frame that draws the screen's figures, against the goal (200 ms) and,
//    runs taking turns, the same tap over an empty history (what the screen
//    costs by itself). Also how long the display took to open that file.
// 2. A rush (the generator at rush rate, the feed 0.7 s late, live events
//    every 0.3 s) with the history recording and with it off
//    ("kds.history.keepDays": 0), runs taking turns: change-to-screen
//    p50/p95/p99 of each, and what recording cost the interface thread for
//    each board the store published, against a frame (16.7 ms).
//   bench_service [--runs 5] [--rush-runs 2] [--rush-minutes 2] [--days 90] [--per-day 600]
#include "DisplayBench.h"

#include "features/history/data/KdsHistoryDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {

// Held against the slowest tap over the full history, not the median. The same test puts the FAIL
// mark on the printed row and decides the exit code.
constexpr double kGoalMs = 200;
// Printed next to the recording cost as a yardstick; it has no part in the exit code.
constexpr double kFrameMs = 1000.0 / 60;
// Also the number of tickets posted again after each simulator restart in the rush part, and the
// number waited for on the screen before a rush begins.
constexpr int kBoardSize = 60;

// A kitchen's days: tickets between 10:00 and 22:00, three lines each, most
// within their 20 minutes, every one started, made ready and served.
bool makeHistory(const QString &path, int days, int perDay)
{
    // A file left half written by an interrupted run would otherwise get this run's events on top
    // of its own.
    QFile::remove(path);
    KdsHistoryDatabase db(path, KdsHistoryDatabase::Mode::readWrite);
    if (!db.open()) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), qPrintable(db.error()));
        return false;
    }
    static const QStringList dishes{"Plov", "Lagman", "Manti", "Shurpa", "Caesar", "Borscht", "Chuchvara",
                                    "Mastava", "Achichuk", "Fries", "Dimlama", "Somsa"};
    static const QStringList modes{"DINE_IN", "TAKEAWAY", "DELIVERY"};
    static const QStringList stations{"hot", "cold", "grill", "bar"};
    const QDate today = QDate::currentDate();
    // Read once, so that the cut-off for today's tickets does not move while the days are being
    // written.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // d counts days back, so the oldest day is written first and d = 0 is today.
    for (int d = days - 1; d >= 0; --d) {
        const QDate day = today.addDays(-d);
        // One batch per day. Each ticket adds 11 events (seen, start, three lines started and
        // ready, ready, bumped ready, served), so 600 tickets hand 6600 events to one write.
        QList<KdsHistoryEvent> events;
        for (int i = 0; i < perDay; ++i) {
            // Spreads the tickets evenly over 12 hours: with 600 a day they are 72 s apart, the
            // first at 10:00:00 and the last at 21:58:48. The cast matters, since i * 43,200,000
            // no longer fits in an int from i = 50 on.
            const qint64 fired = QDateTime(day, QTime(10, 0)).toMSecsSinceEpoch() + qint64(i) * 12 * 3600 * 1000 / perDay;
            // Only today can hit this. The last event of a ticket comes at most 28 minutes after
            // it was fired, so the hour's margin keeps every event in the past. Before 11:00 today
            // gets no tickets at all.
            if (fired > now - 3600'000)
                break;
            // Gives 6 to 27 minutes. As 7 and 22 share no factor, 22 tickets in a row take each
            // value once, and 7 of those 22 run past the 20-minute target. Ticket 2 of yesterday:
            // (14 + 1) % 22 = 15, so 21 minutes, late by one.
            const int minutes = 6 + (i * 7 + d) % 22;
            const QString id = QStringLiteral("d%1-%2").arg(d).arg(i);
            KdsHistoryEvent seen;
            seen.kind = KdsHistoryEventKind::seen;
            seen.orderId = id;
            seen.firedAt = fired;
            seen.at = fired + 1000;
            seen.orderNumber = i + 1;
            seen.serviceMode = modes[i % 3];
            seen.channel = QStringLiteral("OWN");
            // Two neighbouring stations, wrapping round: ticket 3 goes to bar and hot.
            seen.stations = {stations[i % 4], stations[(i + 1) % 4]};
            seen.targetMinutes = 20;
            events << seen;
            // This one event is changed step by step into the ticket's later ones, so each append
            // below stores the state as it stands there. The order of the assignments counts.
            KdsHistoryEvent e = seen;
            e.kind = KdsHistoryEventKind::bumpStart;
            e.at = fired + 60'000;
            e.cookName = QStringLiteral("Aziz");
            events << e;
            for (int l = 0; l < 3; ++l) {
                // Copied from seen rather than from e, so the line events carry no cook's name.
                KdsHistoryEvent line = seen;
                line.lineId = id + QStringLiteral("-%1").arg(l);
                // The same index picks the id and the name, so a product id stands for one dish on
                // all days.
                line.productId = QStringLiteral("p-%1").arg((i + l) % dishes.size());
                line.productName = dishes[(i + l) % dishes.size()];
                line.quantity = 1 + l % 2;
                line.stations = {seen.stations[l % 2]};
                line.kind = KdsHistoryEventKind::lineStarted;
                line.at = fired + 60'000;
                events << line;
                line.kind = KdsHistoryEventKind::lineReady;
                // The lines finish a minute apart and the third one together with the ticket: for
                // a 6-minute ticket at minutes 4, 5 and 6, all after the start at minute 1.
                line.at = fired + qint64(minutes - 2 + l) * 60'000;
                events << line;
            }
            e.kind = KdsHistoryEventKind::ready;
            e.at = fired + qint64(minutes) * 60'000;
            // The ready event names no cook; the bump that follows at the same moment does.
            e.cookName.clear();
            events << e;
            e.kind = KdsHistoryEventKind::bumpReady;
            e.cookName = QStringLiteral("Aziz");
            events << e;
            e.kind = KdsHistoryEventKind::served;
            e.at += 60'000;
            events << e;
        }
        if (!db.write(events)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(db.error()));
            return false;
        }
    }
    // The caller renames the file into place only if this succeeds, and by then db has gone out of
    // scope.
    return db.sync();
}

// Puts the display's history file into a known state: a copy of from, or no file at all when from
// is empty. Call it only while the display is stopped, since it takes the database away from under
// its path.
void putHistory(const QString &from, const QString &to)
{
    // The write-ahead log and shared-memory files go too, because SQLite could apply a log left by
    // the previous run to the new database. The main file has to go first as well: QFile::copy
    // does not overwrite.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(to + suffix);
    if (!from.isEmpty()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(from, to);
    }
}

void printRow(const char *what, QList<double> ms, const QString &against)
{
    std::printf("  %-34s median %7.1f ms, max %7.1f ms  %s\n", what, DisplayBench::percentile(ms, 0.5),
                DisplayBench::percentile(ms, 1.0), qPrintable(against));
}

} // namespace

// Exits with 0 only if every tap over the full history met the goal. A step that fails ends the
// run with 1, while the rush figures are printed without being judged.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption("runs", "Taps of each kind.", "N", "5");
    const QCommandLineOption rushRunsOption("rush-runs", "Rushes of each kind.", "N", "2");
    const QCommandLineOption rushMinutesOption("rush-minutes", "How long each rush lasts.", "MIN", "2");
    const QCommandLineOption daysOption("days", "Days of history.", "N", "90");
    const QCommandLineOption perDayOption("per-day", "Tickets a day.", "N", "600");
    parser.addOptions({runsOption, rushRunsOption, rushMinutesOption, daysOption, perDayOption});
    parser.process(app);
    // Text that is not a number becomes 0 and is then raised to the minimum. Only the rush runs
    // may stay at 0, which skips that part.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int rushRuns = std::max(0, parser.value(rushRunsOption).toInt());
    const int rushMinutes = std::max(1, parser.value(rushMinutesOption).toInt());
    const int days = std::max(1, parser.value(daysOption).toInt());
    const int perDay = std::max(1, parser.value(perDayOption).toInt());

    // Made once per size and kept beside the benchmark (its days move with the date).
    const QString made = QCoreApplication::applicationDirPath()
        + QStringLiteral("/history-%1x%2-%3.sqlite").arg(days).arg(perDay).arg(QDate::currentDate().toString(Qt::ISODate));
    if (!QFile::exists(made)) {
        QElapsedTimer making;
        making.start();
        // Built under another name and renamed when complete, so that a file found under the final
        // name by a later run is a whole one.
        if (!makeHistory(made + QStringLiteral(".part"), days, perDay) || !QFile::rename(made + ".part", made))
            return 1;
        std::printf("history of %d days x %d tickets made in %.1f s\n", days, perDay, making.elapsed() / 1000.0);
    }
    std::printf("history: %s, %.1f MB\n", qPrintable(made), QFileInfo(made).size() / 1e6);

    DisplayBench bench;
    if (!bench.start(kBoardSize)) {
        std::fprintf(stderr, "bench_service: %s\n", qPrintable(bench.error()));
        return 1;
    }
    E2eSession &session = bench.session();
    const QString historyPath = session.historyPath();
    // Where the row is, read once with the view probe on.
    if (!session.startKds() || !session.waitForView(QStringLiteral("kdsHomeRowService"), 60'000)
        || !session.waitForStillScreen(1'000, 20'000)) {
        std::fprintf(stderr, "bench_service: no Speed of service row: %s\n", qPrintable(session.lastError()));
        return 1;
    }
    // Kept for all the taps below, which go to this point of the screen without looking the row up
    // again.
    const QPoint row = session.view(QStringLiteral("kdsHomeRowService"))->center();
    session.stopKds();
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));

    QList<double> fullMs, emptyMs, openMs;
    // Even runs use the full history and odd ones the empty one, so 5 runs make 10 starts and both
    // kinds meet the same drift in the machine's load.
    for (int run = 0; run < 2 * runs; ++run) {
        const bool full = run % 2 == 0;
        putHistory(full ? made : QString(), historyPath);
        if (!bench.startDisplay() || !bench.waitForFirstFrame()) {
            std::fprintf(stderr, "bench_service: %s\n", qPrintable(bench.error()));
            return 1;
        }
        // A cook taps once the home screen is there and the file open.
        if (!QTest::qWaitFor([&] { return !bench.steps(QStringLiteral("history opened")).isEmpty(); }, 60'000)) {
            std::fprintf(stderr, "bench_service: the history never opened\n");
            return 1;
        }
        // Only the full history's opening is timed; the notes are in nanoseconds.
        if (full)
            openMs << (bench.steps("history opened").first() - bench.steps("history opening").first()) / 1e6;
        DisplayBench::pause(1'000);
        // Taken before the tap is sent, so the time needed to deliver it counts too.
        const qint64 tapped = DisplayBench::monotonicNs();
        (void)session.tapAt(row);
        std::optional<qint64> shown;
        (void)QTest::qWaitFor([&] {
            // Frames drawn before the tap are passed over. The time kept is the frame's own, so
            // how often this poll runs does not add to the result.
            for (const DisplayBench::Frame &frame : bench.frames())
                if (frame.ns >= tapped
                    && std::any_of(frame.marks.cbegin(), frame.marks.cend(),
                                   [](const QString &m) { return m.startsWith(QLatin1String("service@")); })) {
                    shown = frame.ns;
                    return true;
                }
            return false;
        }, 10'000);
        // Stopped before the result is looked at, so the display is down on the failing path as
        // well.
        bench.stopDisplay();
        if (!shown) {
            std::fprintf(stderr, "bench_service: run %d never drew the screen\n", run + 1);
            return 1;
        }
        (full ? fullMs : emptyMs) << (*shown - tapped) / 1e6;
        DisplayBench::pause(500);
    }
    std::printf("Speed of service, tap to the first frame with its figures (1920x1080 Xvfb, %d taps each):\n", runs);
    printRow("90 days x 600 tickets a day:", fullMs,
             QStringLiteral("goal %1 ms%2").arg(kGoalMs).arg(DisplayBench::percentile(fullMs, 1.0) > kGoalMs ? "  <-- FAIL" : ""));
    printRow("an empty history (baseline):", emptyMs, QStringLiteral("the screen by itself"));
    printRow("opening that history at start:", openMs, QStringLiteral("on the history's own thread"));

    // The rush, recorded and not.
    QList<double> latency[2];
    QList<double> observedUs;
    int boards = 0;
    for (int run = 0; run < 2 * rushRuns; ++run) {
        const bool recording = run % 2 == 0;
        // Every rush starts without a history, whatever the run before it recorded.
        putHistory(QString(), historyPath);
        // Taken afresh for each run and stored before the display starts, so the setting of one
        // run does not carry over to the next.
        QJsonObject prefs = session.signedInCook();
        prefs.insert(QStringLiteral("kds.history.keepDays"), recording ? 90 : 0);
        session.setPreferences(prefs);
        if (!session.restartSimulator()) {
            std::fprintf(stderr, "bench_service: %s\n", qPrintable(session.lastError()));
            return 1;
        }
        // The board is filled again after the restart, so both kinds of run start from the same
        // tickets.
        for (int i = 0; i < kBoardSize; ++i)
            (void)bench.request("POST", QStringLiteral("/sim/orders"), DisplayBench::ticketSpec(i));
        if (!bench.startDisplay() || !bench.openBoard() || !bench.waitForTicketsDrawn(kBoardSize)) {
            std::fprintf(stderr, "bench_service: %s\n", qPrintable(bench.error()));
            return 1;
        }
        DisplayBench::pause(2'000);
        // Set once the whole board is drawn; the notes of the starting tickets are older and drop
        // out below.
        const qint64 rushStart = DisplayBench::monotonicNs();
        (void)bench.request("POST", QStringLiteral("/sim/generator"), QJsonObject{{"enabled", true}, {"rushRate", 6}});
        (void)bench.request("POST", QStringLiteral("/sim/faults"), QJsonObject{{"feedDelayMs", 700}, {"eventStreamMs", 300}});
        DisplayBench::pause(rushMinutes * 60'000);
        (void)bench.request("POST", QStringLiteral("/sim/faults/clear"));
        (void)bench.request("POST", QStringLiteral("/sim/generator"), QJsonObject{{"enabled", false}});
        // Gives the last changes time to be drawn before the frames are read.
        DisplayBench::pause(5'000);
        const QList<DisplayBench::Frame> frames = bench.frames();
        const QList<QPair<qint64, QString>> undrawn = bench.undrawnMarks();
        for (const DisplayBench::ChangeNote &note : bench.changeNotes()) {
            if (note.ns < rushStart || note.orderId.isEmpty())
                continue;
            // A change for which no frame is found adds no sample, so the count printed with the
            // percentiles is of drawn changes only.
            if (const auto shown = DisplayBench::shownAt(note.orderId, note.version, note.ns, frames, undrawn))
                latency[recording ? 0 : 1] << (*shown - note.ns) / 1e6;
        }
        if (recording) {
            // The first number is a time on the same clock as rushStart, the second the cost in
            // nanoseconds: 41250 is stored as 41.25 us.
            static const QRegularExpression observed(QStringLiteral("kds\\.timing: history observed (\\d+) (\\d+)"));
            for (const QString &line : session.kdsOutput().split('\n'))
                if (const auto m = observed.match(line); m.hasMatch() && m.captured(1).toLongLong() >= rushStart) {
                    observedUs << m.captured(2).toLongLong() / 1e3;
                    ++boards;
                }
        }
        bench.stopDisplay();
    }
    if (rushRuns > 0) {
        std::printf("a rush of %d min (6 orders a minute, feed 0.7 s late, live events every 0.3 s), %d runs each:\n",
                    rushMinutes, rushRuns);
        // Index 0 holds the recording runs, as filled above.
        for (int k = 0; k < 2; ++k)
            std::printf("  change to screen, recording %-3s  p50 %7.1f ms  p95 %7.1f ms  p99 %7.1f ms  (%lld changes)\n",
                        k == 0 ? "on" : "off", DisplayBench::percentile(latency[k], 0.5),
                        DisplayBench::percentile(latency[k], 0.95), DisplayBench::percentile(latency[k], 0.99),
                        qlonglong(latency[k].size()));
        std::printf("  recording on the interface thread, per board published (%d boards): p50 %.0f us, p99 %.0f us, "
                    "max %.0f us; a frame is %.1f ms\n",
                    boards, DisplayBench::percentile(observedUs, 0.5), DisplayBench::percentile(observedUs, 0.99),
                    DisplayBench::percentile(observedUs, 1.0), kFrameMs);
    }
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    return DisplayBench::percentile(fullMs, 1.0) <= kGoalMs ? 0 : 1;
}
