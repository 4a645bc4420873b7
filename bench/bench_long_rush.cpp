// A long rush: the real display under Xvfb against the simulator's order
// generator at rush rate, for hours. A kitchen here serves each ticket a few
// minutes after it came, as cooks would, so the board keeps a realistic size.
// Judged at the end:
//   - no QML warning in the display's output;
//   - open file descriptors and sockets do not grow after the warm-up;
//   - memory is flat after the warm-up: what it grew by at the same number of
//     tickets on the board (least squares over time and board size; a board
//     that happens to be busier at the end rightly holds more), the raw first
//     and last samples beside it. The C library keeps the heap of the busiest
//     board a process has had, so memory steps up whenever the board reaches a
//     new high; a warm-up that never met the run's busiest board would count
//     those steps as growth. So in the warm-up the kitchen holds its tickets
//     until the board is busier than the rush will make it (--peak), then
//     serves the backlog; the run says when the board outgrew that peak;
//   - every order the generator created was shown within 1 s, and every ticket
//     left the board within 1 s of leaving the feed (served here: known to the
//     millisecond; cancelled: seen leaving by this side's own poll of the feed
//     every 2 s, so allowed 3 s). Times come from the view probe, which looks
//     every 250 ms: each figure holds up to 250 ms of sampling. A ticket counts
//     as shown once it is on the board, drawn or below the fold (the board
//     draws only the cards in sight; a cook scrolls to the rest).
//
//   bench_long_rush [--minutes 120] [--rush 6] [--warmup 15] [--peak 40] [--serve-after 6] [--seed 1]
#include "E2eSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

struct Sample {
    qint64 atMs;
    double rssMb;
    int tickets; // generated tickets on the board
    int fds;
    int sockets;
};

struct Ticket {
    qint64 createdAt = -1; // the simulator's "Generated order" line
    qint64 shownAt = -1;
    qint64 servedAt = -1;  // served by this kitchen
    qint64 leftAt = -1;    // first poll of the feed without it (other ways out)
    qint64 goneAt = -1;
    bool inFeed = false;
};

std::optional<Sample> sample(qint64 pid, qint64 atMs)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sample s{atMs, 0, 0, 0, 0};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            s.rssMb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        ++s.fds;
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)).startsWith("socket:"))
            ++s.sockets;
    }
    return s;
}

double percentile(QList<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p * double(values.size())));
    return values.at(index) / 1000.0;
}

QString spread(const QList<qint64> &ms)
{
    if (ms.isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("p50 %1 s, p95 %2 s, p99 %3 s, max %4 s")
        .arg(percentile(ms, 0.5), 0, 'f', 2)
        .arg(percentile(ms, 0.95), 0, 'f', 2)
        .arg(percentile(ms, 0.99), 0, 'f', 2)
        .arg(*std::max_element(ms.begin(), ms.end()) / 1000.0, 0, 'f', 2);
}

struct MemoryTrend {
    double overall = 0;   // MB per hour, whatever the board did
    double perHour = 0;   // at the same board size
    double perTicket = 0; // MB for each ticket on the board
};

// Least squares of RSS over time and board size. With a board that barely
// moved the board says nothing, and the trend is over time alone.
MemoryTrend trendOf(const QList<Sample> &samples)
{
    double n = 0, st = 0, sk = 0, sy = 0, stt = 0, skk = 0, stk = 0, sty = 0, sky = 0;
    for (const Sample &s : samples) {
        const double t = s.atMs / 3'600'000.0, k = s.tickets;
        n += 1;
        st += t;
        sk += k;
        sy += s.rssMb;
        stt += t * t;
        skk += k * k;
        stk += t * k;
        sty += t * s.rssMb;
        sky += k * s.rssMb;
    }
    if (n < 2)
        return {};
    // Centred sums: the two slopes solve a 2 x 2 system.
    const double ctt = stt - st * st / n, ckk = skk - sk * sk / n, ctk = stk - st * sk / n;
    const double cty = sty - st * sy / n, cky = sky - sk * sy / n;
    const double overall = ctt > 0 ? cty / ctt : 0;
    const double d = ctt * ckk - ctk * ctk;
    if (n < 3 || ckk < 1e-9 || d < 1e-9 * ctt * ckk)
        return {overall, overall, 0};
    return {overall, (cty * ckk - cky * ctk) / d, (cky * ctt - cty * ctk) / d};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutesOption("minutes", "How long the rush lasts.", "MIN", "120");
    const QCommandLineOption rushOption("rush", "Generator events per minute.", "RATE", "6");
    const QCommandLineOption warmupOption("warmup", "Minutes before memory and descriptors are judged.", "MIN", "15");
    const QCommandLineOption peakOption("peak",
                                        "Generated tickets the board reaches in the warm-up before the kitchen serves any "
                                        "(0: serve from the start).",
                                        "TICKETS", "40");
    const QCommandLineOption serveOption("serve-after", "Minutes after which the kitchen serves a ticket.", "MIN", "6");
    const QCommandLineOption seedOption("seed", "Seed of this kitchen's choices.", "SEED", "1");
    parser.addOptions({minutesOption, rushOption, warmupOption, peakOption, serveOption, seedOption});
    parser.process(app);
    const qint64 durationMs = qint64(parser.value(minutesOption).toDouble() * 60'000);
    const qint64 warmupMs = qint64(parser.value(warmupOption).toDouble() * 60'000);
    const qint64 serveAfterMs = qint64(parser.value(serveOption).toDouble() * 60'000);
    const double rush = parser.value(rushOption).toDouble();
    const int peak = parser.value(peakOption).toInt();
    QRandomGenerator random(parser.value(seedOption).toUInt());

    if (const QString missing = E2eSession::missingTools(); !missing.isEmpty()) {
        std::fprintf(stderr, "needs %s\n", qPrintable(missing));
        return 2;
    }
    E2eSession session;
    auto fail = [&](const QString &why) {
        std::fprintf(stderr, "long rush: %s\n%s\n", qPrintable(why), qPrintable(session.lastError()));
        return 1;
    };
    if (!session.startDisplay({1920, 1080}) || !session.startSimulator())
        return fail("could not start the display or the simulator");
    session.setPreferences(session.signedInCook());
    if (!session.startKds() || !session.waitForLine(QStringLiteral("kds.app: screen home"), 30'000)
        || !session.tap(QStringLiteral("kds-home-orders-fab")) || !session.waitForView(QStringLiteral("kds-nav-orders")))
        return fail("the board did not open:\n" + session.kdsOutput());
    const qint64 pid = session.kdsProcessId();
    if (session.simulatorAdmin("POST", "/sim/generator", {{"enabled", true}, {"rushRate", rush}}).isNull())
        return fail("the generator did not start");
    const qint64 startedAt = session.elapsedMs();
    std::printf("long rush: %s min at %.1f generator events per minute, warm-up %s min%s, serving after %s min\n",
                qPrintable(parser.value(minutesOption)), rush, qPrintable(parser.value(warmupOption)),
                peak > 0 ? qPrintable(QStringLiteral(" (board held to %1 tickets)").arg(peak)) : "",
                qPrintable(parser.value(serveOption)));
    // Until the first tickets are served the board only grows, and each
    // ticket's card grows with the lines added to it while it waits.
    if (warmupMs < serveAfterMs * 3 / 2)
        std::printf("note: the warm-up is shorter than a ticket's longest stay (%.1f min): memory is judged while "
                    "the board still fills\n",
                    serveAfterMs * 1.5 / 60'000);
    std::fflush(stdout);

    QNetworkAccessManager net;
    const auto call = [&](const QByteArray &method, const QString &path) -> std::optional<QJsonValue> {
        QNetworkReply *reply = net.sendCustomRequest(QNetworkRequest(QUrl(session.simulatorUrl() + path)), method);
        const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000);
        std::optional<QJsonValue> answer;
        if (done && reply->error() == QNetworkReply::NoError) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
            answer = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        }
        reply->deleteLater();
        return answer;
    };
    // Its own order of stations tells this side's polls from the display's in the simulator's log.
    const QString feedPath = QStringLiteral("/api/v1/kds/orders?groupId=bar,cold,grill,hot");
    const QString displayFeed = QStringLiteral("GET /api/v1/kds/orders?groupId=hot%2Ccold%2Cgrill%2Cbar → 200");

    QHash<QString, Ticket> tickets;
    const auto ticketsOnBoard = [&] {
        int n = 0;
        for (auto it = tickets.cbegin(); it != tickets.cend(); ++it) {
            const auto history = session.placedHistory("kds-ticket-" + it.key());
            n += !history.isEmpty() && history.last().second;
        }
        return n;
    };
    // The hold ends at the peak, or with a third of the warm-up left so the
    // backlog is served before memory is judged.
    bool holding = peak > 0;
    int heldPeak = 0;
    qint64 heldUntil = -1;
    QList<qint64> displayFetches; // when the display's feed requests reached the simulator
    QList<Sample> samples;
    qsizetype simRead = 0;
    qint64 nextSample = startedAt, nextFeedPoll = startedAt, nextServe = startedAt;
    const qint64 endAt = startedAt + durationMs;
    while (session.elapsedMs() < endAt) {
        QTest::qWait(200);
        const qint64 now = session.elapsedMs();
        const QList<E2eSession::TimedLine> simLines = session.simulatorLines();
        for (; simRead < simLines.size(); ++simRead) {
            const QString &text = simLines.at(simRead).text;
            const qsizetype at = text.indexOf(QLatin1String("Generated order "));
            if (at >= 0)
                tickets[text.mid(at + 16).trimmed()].createdAt = simLines.at(simRead).atMs;
            else if (text.contains(displayFeed) || text.contains(QString(displayFeed).replace("%2C", ",")))
                displayFetches << simLines.at(simRead).atMs;
        }
        if (now >= nextSample) {
            nextSample = now + 30'000;
            if (auto s = sample(pid, now - startedAt)) {
                s->tickets = ticketsOnBoard();
                samples.append(*s);
            } else
                return fail("the display is gone:\n" + session.kdsOutput().right(4000));
        }
        if (now >= nextFeedPoll) {
            nextFeedPoll = now + 2'000;
            if (const auto feed = call("GET", feedPath)) {
                QSet<QString> ids;
                for (const QJsonValue &o : feed->toObject().value("orders").toArray())
                    ids.insert(o.toObject().value("id").toString());
                for (auto it = tickets.begin(); it != tickets.end(); ++it) {
                    const bool listed = ids.contains(it.key());
                    if (it->inFeed && !listed && it->leftAt < 0 && it->servedAt < 0)
                        it->leftAt = now;
                    it->inFeed = listed;
                }
            }
        }
        if (now >= nextServe) {
            nextServe = now + 15'000;
            if (holding) {
                heldPeak = ticketsOnBoard();
                holding = heldPeak < peak && now - startedAt < warmupMs * 2 / 3;
                if (!holding)
                    heldUntil = now - startedAt;
            }
            for (auto it = tickets.begin(); !holding && it != tickets.end(); ++it) {
                // Each ticket is served between 0.5 and 1.5 times the set time after it came.
                const qint64 due = qint64(double(serveAfterMs) * (0.5 + random.generateDouble()));
                if (it->createdAt >= 0 && it->servedAt < 0 && it->leftAt < 0 && it->inFeed && now - it->createdAt > due)
                    if (call("PATCH", "/api/v1/kds/orders/" + it.key() + "/served"))
                        it->servedAt = session.elapsedMs();
            }
        }
    }

    // The last served tickets leave the board, and the probe says so.
    QTest::qWait(5'000);

    // The board's view of every ticket, from the probe's record.
    QList<qint64> showLatency, servedGone, leftGone, fetchDelay;
    int notShown = 0, lateShown = 0, stillShown = 0, lateGone = 0, created = 0;
    for (auto it = tickets.begin(); it != tickets.end(); ++it) {
        Ticket &t = *it;
        if (t.createdAt < 0)
            continue; // on the board from before the generator ran
        ++created;
        const auto history = session.placedHistory("kds-ticket-" + it.key());
        for (const auto &[at, shown] : history) {
            if (shown && t.shownAt < 0)
                t.shownAt = at;
            if (!shown)
                t.goneAt = at;
        }
        const bool stillOnBoard = !history.isEmpty() && history.last().second;
        if (t.shownAt < 0) {
            // Served or cancelled before the next refresh could bring it: none here.
            if (t.servedAt < 0 && t.leftAt < 0 && endAt - t.createdAt > 2'000)
                ++notShown;
            continue;
        }
        showLatency << t.shownAt - t.createdAt;
        const auto fetch = std::lower_bound(displayFetches.cbegin(), displayFetches.cend(), t.createdAt);
        if (fetch != displayFetches.cend() && *fetch <= t.shownAt)
            fetchDelay << *fetch - t.createdAt;
        lateShown += t.shownAt - t.createdAt > 1'000;
        const qint64 leftAt = t.servedAt >= 0 ? t.servedAt : t.leftAt;
        if (leftAt < 0)
            continue;
        if (stillOnBoard) {
            ++stillShown;
            std::printf("still on the board: %s, %s %.1f s before the end\n", qPrintable(it.key()),
                        t.servedAt >= 0 ? "served" : "left the feed", (endAt - leftAt) / 1000.0);
            continue;
        }
        const qint64 gone = t.goneAt - leftAt;
        (t.servedAt >= 0 ? servedGone : leftGone) << gone;
        lateGone += gone > (t.servedAt >= 0 ? 1'000 : 3'000);
    }

    QStringList qmlWarnings, otherWarnings;
    for (const E2eSession::TimedLine &line : session.kdsLines()) {
        if (!line.text.startsWith(QLatin1String("[WARNING]")) && !line.text.startsWith(QLatin1String("[SEVERE]")))
            continue;
        if (line.text.contains(QLatin1String(".qml")) || line.text.contains(QLatin1String("] qml")))
            qmlWarnings << line.text;
        else
            otherWarnings << line.text;
    }

    QList<Sample> warm, after;
    for (const Sample &s : std::as_const(samples))
        (s.atMs < warmupMs ? warm : after) << s;
    auto maxOf = [](const QList<Sample> &list, auto field) {
        int m = 0;
        for (const Sample &s : list)
            m = std::max(m, s.*field);
        return m;
    };
    auto minOf = [](const QList<Sample> &list, auto field) {
        int m = INT_MAX;
        for (const Sample &s : list)
            m = std::min(m, s.*field);
        return list.isEmpty() ? 0 : m;
    };
    const int tenth = std::max<qsizetype>(1, after.size() / 10);
    double firstRss = 0, lastRss = 0, peakRss = 0, firstBoard = 0, lastBoard = 0;
    for (int i = 0; i < tenth && i < after.size(); ++i) {
        firstRss += after.at(i).rssMb / tenth;
        lastRss += after.at(after.size() - 1 - i).rssMb / tenth;
        firstBoard += double(after.at(i).tickets) / tenth;
        lastBoard += double(after.at(after.size() - 1 - i).tickets) / tenth;
    }
    for (const Sample &s : std::as_const(samples))
        peakRss = std::max(peakRss, s.rssMb);
    const MemoryTrend trend = trendOf(after);
    const double judgedHours = after.size() < 2 ? 0 : (after.last().atMs - after.first().atMs) / 3'600'000.0;
    const double growth = trend.perHour * judgedHours;

    const int busiestAfter = maxOf(after, &Sample::tickets);
    if (peak > 0)
        std::printf("warm-up: the kitchen held its tickets until the board had %d (%.1f min%s), then served as usual; "
                    "after the warm-up the board had at most %d%s\n",
                    heldPeak, heldUntil / 60'000.0, heldPeak < peak ? ", when a third of the warm-up was left" : "",
                    busiestAfter, busiestAfter > heldPeak ? ": busier than in the warm-up, so memory may step with it" : "");
    std::printf("tickets created: %d; shown: %s; later than 1 s: %d; never shown while listed: %d\n", created,
                qPrintable(spread(showLatency)), lateShown, notShown);
    std::printf("  floor: the display's feed request reached the simulator %s after the order was made\n"
                "  (the 250 ms live-event coalescing plus the event's trip); the rest is reading, drawing and the\n"
                "  probe's 250 ms sampling\n",
                qPrintable(spread(fetchDelay)));
    std::printf("left the board after being served: %s\n", qPrintable(spread(servedGone)));
    std::printf("left the board after leaving the feed otherwise (seen by a 2 s poll): %s\n", qPrintable(spread(leftGone)));
    std::printf("late to leave: %d; still shown after leaving the feed: %d\n", lateGone, stillShown);
    std::printf("QML warnings: %d; other warnings: %d\n", int(qmlWarnings.size()), int(otherWarnings.size()));
    for (const QString &w : std::as_const(qmlWarnings).mid(0, 10))
        std::printf("  %s\n", qPrintable(w));
    for (const QString &w : std::as_const(otherWarnings).mid(0, 10))
        std::printf("  %s\n", qPrintable(w));
    std::printf("open descriptors: warm-up max %d; after it %d..%d, last %d\n", maxOf(warm, &Sample::fds),
                minOf(after, &Sample::fds), maxOf(after, &Sample::fds), after.isEmpty() ? 0 : after.last().fds);
    std::printf("sockets: warm-up max %d; after it %d..%d, last %d\n", maxOf(warm, &Sample::sockets),
                minOf(after, &Sample::sockets), maxOf(after, &Sample::sockets), after.isEmpty() ? 0 : after.last().sockets);
    std::printf("memory (RSS): first tenth after warm-up %.1f MB, last tenth %.1f MB, peak %.1f MB, slope %+.2f MB/h "
                "(%d samples)\n",
                firstRss, lastRss, peakRss, trend.overall, int(samples.size()));
    std::printf("  tickets on the board: first tenth %.1f, last tenth %.1f; each %.2f MB\n"
                "  at the same board size: %+.2f MB/h, %+.1f MB over the %.1f h after warm-up\n",
                firstBoard, lastBoard, trend.perTicket, trend.perHour, growth, judgedHours);

    const bool descriptorsFlat = after.isEmpty()
        || (maxOf(after, &Sample::fds) <= maxOf(warm, &Sample::fds) + 2
            && maxOf(after, &Sample::sockets) <= maxOf(warm, &Sample::sockets) + 2);
    const bool memoryFlat = growth <= std::max(4.0, firstRss * 0.03);
    const bool ok = qmlWarnings.isEmpty() && descriptorsFlat && memoryFlat && lateShown == 0 && notShown == 0
                    && lateGone == 0 && stillShown == 0;
    std::printf("long rush: %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
