// A burst: many new tickets in one feed (a tour bus, a delivery platform's
// batch) on a board of 60, on the real display under Xvfb. The live channel
// is kept silent so that the display learns of them by its poll, all in one
// feed. Prints, for a burst of 50 next to one of 5 in the same run (rounds
// take turns): the longest gap between frames from the feed's answer until
// the board shows them all, and the first frame that shows them all after the
// feed's answer.
//   bench_burst [--rounds 3]
#include "DisplayBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <cstdio>

namespace {

struct Burst {
    double longestGapMs = 0;
    double shownMs = 0;
};

// The earliest frame (or note of a card out of sight) that holds each ticket.
std::optional<qint64> allPlaced(DisplayBench &bench, const QStringList &ids, qint64 from)
{
    QHash<QString, qint64> first;
    const auto take = [&](qint64 ns, const QString &mark) {
        const QString id = mark.section(QLatin1Char('@'), 0, 0);
        if (ns >= from && ids.contains(id) && !first.contains(id))
            first.insert(id, ns);
    };
    for (const auto &[ns, mark] : bench.undrawnMarks())
        take(ns, mark);
    for (const DisplayBench::Frame &frame : bench.frames())
        for (const QString &mark : frame.marks)
            take(frame.ns, mark);
    if (first.size() < ids.size())
        return std::nullopt;
    return *std::max_element(first.cbegin(), first.cend());
}

// The earliest frame (or note) that holds any of the tickets.
std::optional<qint64> firstPlaced(DisplayBench &bench, const QStringList &ids)
{
    std::optional<qint64> first;
    const auto take = [&](qint64 ns, const QString &mark) {
        if (ids.contains(mark.section(QLatin1Char('@'), 0, 0)) && (!first || ns < *first))
            first = ns;
    };
    for (const auto &[ns, mark] : bench.undrawnMarks())
        take(ns, mark);
    for (const DisplayBench::Frame &frame : bench.frames())
        for (const QString &mark : frame.marks)
            take(frame.ns, mark);
    return first;
}

std::optional<Burst> burst(DisplayBench &bench, int count, int round)
{
    // Right after a poll, so that the whole burst waits for the next one.
    const qsizetype reads = bench.steps(QStringLiteral("feed read")).size();
    if (!QTest::qWaitFor([&] { return bench.steps(QStringLiteral("feed read")).size() > reads; }, 10'000))
        return std::nullopt;
    // All at once, on parallel connections, so that no poll falls among them.
    QNetworkAccessManager net;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < count; ++i) {
        QJsonObject spec = DisplayBench::ticketSpec(1000 * round + i);
        spec.insert("ageMinutes", 0);
        QNetworkRequest request(QUrl(bench.simulatorUrl() + QStringLiteral("/sim/orders")));
        request.setRawHeader("X-App-Type", "KDS");
        request.setRawHeader("X-Device-Id", "bench-other-screen");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        replies << net.post(request, QJsonDocument(spec).toJson(QJsonDocument::Compact));
    }
    if (!QTest::qWaitFor([&] { return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }); }, 30'000))
        return std::nullopt;
    QStringList ids;
    for (QNetworkReply *reply : std::as_const(replies)) {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201)
            return std::nullopt;
        ids << QJsonDocument::fromJson(reply->readAll()).object().value("id").toString();
        reply->deleteLater();
    }
    std::optional<qint64> shown;
    if (!QTest::qWaitFor([&] { return (shown = allPlaced(bench, ids, 0)).has_value(); }, 15'000))
        return std::nullopt;
    // The feed that brought them: the last answer read before the first of
    // them showed; all of them came with it when none showed after the next.
    const std::optional<qint64> firstShown = firstPlaced(bench, ids);
    const QList<qint64> readsNow = bench.steps(QStringLiteral("feed read"));
    qint64 read = 0;
    std::optional<qint64> nextRead;
    for (const qint64 ns : readsNow) {
        if (firstShown && ns <= *firstShown)
            read = std::max(read, ns);
        else if (!nextRead || ns < *nextRead)
            nextRead = ns;
    }
    const bool oneFeed = read && (!nextRead || *shown < *nextRead);
    // The first frame from then on, once the display has logged it.
    std::optional<qint64> firstFrame;
    QList<qint64> swaps;
    (void)QTest::qWaitFor([&] {
        swaps.clear();
        for (const qint64 ns : bench.steps(QStringLiteral("swap")))
            swaps << ns;
        for (const DisplayBench::Frame &frame : bench.frames())
            swaps << frame.ns;
        std::sort(swaps.begin(), swaps.end());
        for (const qint64 ns : std::as_const(swaps))
            if (ns >= *shown) {
                firstFrame = ns;
                return true;
            }
        return false;
    }, 3'000);
    if (qEnvironmentVariableIsSet("KDS_BENCH_VERBOSE")) {
        std::fprintf(stderr, "burst of %d: first shown %lld, all shown %lld, read %lld, next read %lld; reads:",
                     count, qlonglong(firstShown.value_or(0)), qlonglong(*shown), qlonglong(read), qlonglong(nextRead.value_or(0)));
        for (const qint64 ns : readsNow)
            std::fprintf(stderr, " %lld", qlonglong(ns));
        std::fprintf(stderr, "\n");
    }
    if (!oneFeed || !firstFrame) {
        std::fprintf(stderr, "bench_burst: the burst of %d did not come in one feed; round skipped\n", count);
        return Burst{-1, -1};
    }
    Burst result;
    qint64 last = read;
    for (const qint64 ns : std::as_const(swaps)) {
        if (ns <= read)
            continue;
        if (ns > *firstFrame)
            break;
        result.longestGapMs = std::max(result.longestGapMs, (ns - last) / 1e6);
        last = ns;
    }
    result.shownMs = (*firstFrame - read) / 1e6;
    // Served again, so that every round starts from the same board of 60.
    for (const QString &id : std::as_const(ids))
        (void)bench.request("PATCH", QStringLiteral("/api/v1/kds/orders/%1/served").arg(id));
    DisplayBench::pause(6'000);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption("rounds", "Bursts of each size.", "N", "3");
    parser.addOptions({roundsOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    DisplayBench bench;
    if (!bench.start(60)) {
        std::fprintf(stderr, "bench_burst: %s\n", qPrintable(bench.error()));
        return 1;
    }
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    (void)bench.request("POST", QStringLiteral("/sim/faults"), QJsonObject{{"silentEvents", true}});
    if (!bench.startDisplay() || !bench.openBoard() || !bench.waitForTicketsDrawn(bench.ticketsInFeed())) {
        std::fprintf(stderr, "bench_burst: the board did not show: %s\n", qPrintable(bench.error()));
        return 1;
    }
    DisplayBench::pause(2'000);
    QList<double> gaps[2], shown[2]; // 0: 5 tickets, 1: 50
    for (int round = 0; round < rounds; ++round) {
        for (const int size : {round % 2 == 0 ? 50 : 5, round % 2 == 0 ? 5 : 50}) {
            const std::optional<Burst> result = burst(bench, size, round * 2 + (size == 50));
            if (!result) {
                std::fprintf(stderr, "bench_burst: a burst of %d never showed\n", size);
                return 1;
            }
            if (result->shownMs < 0)
                continue;
            gaps[size == 50] << result->longestGapMs;
            shown[size == 50] << result->shownMs;
            std::printf("  burst of %2d: longest gap between frames %6.1f ms, all shown %6.1f ms after the feed's answer\n",
                        size, result->longestGapMs, result->shownMs);
            std::fflush(stdout);
        }
    }
    bench.stopDisplay();
    if (gaps[0].isEmpty() || gaps[1].isEmpty()) {
        std::fprintf(stderr, "bench_burst: no burst came in one feed\n");
        return 1;
    }
    std::printf("burst on a board of 60 tickets, median of %lld and %lld bursts (1920x1080 Xvfb):\n"
                "  50 new tickets: longest gap between frames %6.1f ms (goal: at most 50 ms), "
                "first frame with all %6.1f ms after the feed's answer (goal: within 300 ms)\n"
                "   5 new tickets: longest gap between frames %6.1f ms, first frame with all %6.1f ms\n",
                qlonglong(gaps[1].size()), qlonglong(gaps[0].size()), DisplayBench::percentile(gaps[1], 0.5),
                DisplayBench::percentile(shown[1], 0.5), DisplayBench::percentile(gaps[0], 0.5),
                DisplayBench::percentile(shown[0], 0.5));
    std::printf("machine: %s\n", qPrintable(DisplayBench::machineLoad()));
    return 0;
}
