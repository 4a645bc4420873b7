// Which board changes sound, through the real store over hand-answered feeds,
// with a player that only records.
#include "BoardFixture.h"

#include "core/sound/SoundPlayer.h"
#include "features/kds/presentation/store/KdsSoundAlerts.h"
#include "features/preferences/KdsSoundSettings.h"

#include <QRegularExpression>

namespace {

// Keeps sounds in the order played, with their volumes, so that the growth of the list over one
// load tells whether that load was heard.
struct RecordingPlayer final : SoundPlayer {
    QList<std::pair<AlertSound, double>> played;
    void play(AlertSound sound, double volume) override { played.append({sound, volume}); }
};

// The names are those used in the "heard" column. With no default case a compiler can warn about
// an added sound, and the empty return covers a value outside the enum.
QString nameOf(AlertSound sound)
{
    switch (sound) {
    case AlertSound::overdue: return QStringLiteral("overdue");
    case AlertSound::newTicket: return QStringLiteral("new");
    case AlertSound::urgent: return QStringLiteral("urgent");
    }
    return {};
}

// One ticket of a feed, written "A": a ticket of this station fired ten
// minutes before the feed's time; "A!" stopped; "A~" cancelled; "A+c1" with
// the live cancellation c1; "X@" only lines of another station.
KdsOrderDto ticketOf(QString token)
{
    // The marks are read before they are cut off below. A token carries one mark at most, as
    // `endsWith` sees only its last character.
    const bool other = token.endsWith(QLatin1Char('@'));
    const bool stopped = token.endsWith(QLatin1Char('!'));
    const bool cancelled = token.endsWith(QLatin1Char('~'));
    QString cancellation;
    // "A+c1" has its plus at index 1, which gives cancellation "c1" and token "A".
    if (const qsizetype plus = token.indexOf(QLatin1Char('+')); plus >= 0) {
        cancellation = token.mid(plus + 1);
        token = token.left(plus);
    }
    // With the mark gone, "A" and "A!" have the same id, so a later load shows a change to a known
    // ticket and not a new one.
    token.remove(QRegularExpression(QStringLiteral("[@!~]$")));
    KdsOrderDto o = BoardData::order(
        token, cancelled ? QStringLiteral("CANCELLED") : QStringLiteral("IN_PROGRESS"),
        {BoardData::line(token + QStringLiteral("-1"), QStringLiteral("COOKING"),
                         other ? QStringLiteral("other") : QStringLiteral("mine"))},
        50);
    o.stop = stopped;
    if (!cancellation.isEmpty())
        o.cancellations = {BoardData::cancellation(cancellation)};
    return o;
}

} // namespace

// The first test runs whole loads through the store, the second covers stored settings, and the
// last feeds KdsAlertDetector directly, without a store, to get through weeks of feeds.
class TestKdsBoardSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void soundsOfEachLoad_data();
    void soundsOfEachLoad();
    void settingsStoredAndReadBack_data();
    void settingsStoredAndReadBack();
    void rememberedTicketsStayBoundedOverWeeks();
};

void TestKdsBoardSounds::soundsOfEachLoad_data()
{
    // steps: loads separated by "|"; "x" is a failed refresh, "+15m" moves the
    // server's clock on before that load, "+23h" both clocks (the screen runs
    // on that long). heard: the sound of each step, "-" for none. settings:
    // "default", "overdueOn" or "urgentOff".
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("settings");

    // The stop and the cancellation were there before the screen started, so the first load just
    // records them as known.
    QTest::newRow("first load is silent") << "A B! C+c1" << "-" << "default";
    QTest::newRow("a new ticket chimes") << "A | A B" << "- new" << "default";
    QTest::newRow("an unchanged board stays silent") << "A | A | A" << "- - -" << "default";
    QTest::newRow("a new ticket of another station is silent") << "A | A X@" << "- -" << "default";
    QTest::newRow("a stop is urgent") << "A | A!" << "- urgent" << "default";
    QTest::newRow("a cancellation is urgent") << "A | A+c1" << "- urgent" << "default";
    QTest::newRow("a second cancellation is urgent again") << "A+c1 | A+c1 | A+c2" << "- - urgent" << "default";
    QTest::newRow("a cancelled ticket is urgent") << "A | A~" << "- urgent" << "default";
    QTest::newRow("stopped before the first load is no news") << "A! | A!" << "- -" << "default";
    // Failed refreshes must not count as an empty board, or every ticket would chime after a lost
    // connection.
    QTest::newRow("a reconnect brings no sound for tickets seen") << "A B | x | x | A B" << "- - - -" << "default";
    QTest::newRow("a ticket that comes back is no news") << "A B | B | A B" << "- - -" << "default";
    // A is missing from the second load on and returns 23 hours later, while it is still
    // remembered.
    QTest::newRow("a ticket back within a day is no news") << "A B | B | +23h B | A B" << "- - - -" << "default";
    // Here the absence is 23 + 2 = 25 hours, past the day for which a ticket is remembered.
    QTest::newRow("a ticket back after a day away is news again")
        << "A B | B | +23h B | +2h A B" << "- - - new" << "default";
    QTest::newRow("a forgotten stop that comes back is urgent again")
        << "A! B | B | +23h B | +2h A! B" << "- - - urgent" << "default";
    // A stop, a cancellation and new tickets arrive in one load and still give a single sound.
    QTest::newRow("several at once: one sound, the most urgent") << "A | A! B C+c1" << "- urgent" << "default";
    QTest::newRow("several at once without urgent: one chime") << "A | A B C" << "- new" << "default";
    QTest::newRow("past its target: silent by default") << "A | +15m A" << "- -" << "default";
    // A is 10 minutes old at the first load and 10 + 15 = 25 at the second, past its target. The
    // third load finds it just as late and stays silent, as the tick was already given.
    QTest::newRow("past its target: a tick when on, once") << "A | +15m A | A" << "- overdue -" << "overdueOn";
    QTest::newRow("a new ticket outranks a tick") << "A | +15m A B" << "- new" << "overdueOn";
    // A sound that is switched off drops out before the most urgent is chosen, so it does not
    // swallow the chime for B.
    QTest::newRow("urgent off: the next kind plays") << "A | A! B" << "- new" << "urgentOff";
    QTest::newRow("urgent off and nothing else: silent") << "A | A!" << "- -" << "urgentOff";
}

void TestKdsBoardSounds::soundsOfEachLoad()
{
    QFETCH(QString, steps);
    QFETCH(QString, heard);
    QFETCH(QString, settings);

    BoardFixture f;
    KdsSoundSettingsNotifier soundSettings(*f.store);
    KdsSoundSettings chosen;
    // 0.3 differs from the default overdue volume of 0.5, so the volume check below shows that the
    // chosen setting reached the player.
    if (settings == QLatin1String("overdueOn"))
        chosen.overdue = {true, 0.3};
    if (settings == QLatin1String("urgentOff"))
        chosen.urgent.enabled = false;
    soundSettings.update(chosen);
    auto player = std::make_shared<RecordingPlayer>();
    // The alerts are attached before `build`, so they see the first load and can take it as the
    // starting point. The settings holder is declared earlier and therefore outlives them.
    KdsSoundAlerts alerts(*f.notifier, borrowHolder(soundSettings), player);
    f.notifier->build(nullptr);
    f.scheduler.advance(0);

    QDateTime serverTime = BoardData::feed({}).serverTime;
    QStringList got;
    bool first = true;
    for (QString step : steps.split(QLatin1Char('|'))) {
        step = step.trimmed();
        const qsizetype played = player->played.size();
        // `build` has already sent the request for the first step; each later step asks for its
        // own.
        if (!first)
            (void)f.notifier->refresh(true);
        first = false;
        if (step == QLatin1String("x")) {
            f.failFeed(QStringLiteral("connection refused"));
        } else {
            if (step.startsWith(QLatin1String("+15m"))) {
                serverTime = serverTime.addSecs(15 * 60);
                step = step.mid(4).trimmed();
            }
            // The pattern includes the space after the hours: for "+23h B" it captures 23, matches
            // five characters and leaves "B".
            static const QRegularExpression hours(QStringLiteral("^\\+(\\d+)h "));
            if (const auto m = hours.match(step); m.hasMatch()) {
                const int h = m.captured(1).toInt();
                // This step's request is already out, so the polls that fall due in these hours
                // wait behind it instead of each sending a request.
                f.scheduler.advance(qint64(h) * 3600 * 1000);
                // The server's time moves by the same hours as the screen's, so the difference
                // between the two clocks stays as it was.
                serverTime = serverTime.addSecs(h * 3600);
                step = step.mid(m.capturedLength()).trimmed();
            }
            QList<KdsOrderDto> orders;
            for (const QString &token : step.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                orders.append(ticketOf(token));
            KdsFeedDto feed = BoardData::feed(orders);
            feed.serverTime = serverTime;
            f.answerFeed(feed);
        }
        // However many changes a load brings, it may play one sound at most.
        QVERIFY2(player->played.size() - played <= 1, qPrintable(step));
        if (player->played.size() == played) {
            got << QStringLiteral("-");
            continue;
        }
        const auto [sound, volume] = player->played.last();
        got << nameOf(sound);
        QCOMPARE(volume, chosen.channel(sound).volume);
    }
    QCOMPARE(got.join(QLatin1Char(' ')), heard);
}

void TestKdsBoardSounds::settingsStoredAndReadBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // The first rows take the defaults from the struct, while the later ones spell them out and
    // have to be changed along with it.
    const QString defaults = KdsSoundSettings{}.toJson();
    // A null string means that nothing is written to the store at all, which the test tells apart
    // with `isNull`.
    QTest::newRow("nothing stored") << QString() << defaults;
    QTest::newRow("not JSON") << "{nope" << defaults;
    QTest::newRow("an array") << "[1,2]" << defaults;
    QTest::newRow("one member set, the rest default")
        << R"({"overdue":{"enabled":true,"volume":0.25}})"
        << R"({"newTicket":{"enabled":true,"volume":0.8},"urgent":{"enabled":true,"volume":1},"overdue":{"enabled":true,"volume":0.25}})";
    // Each value is judged alone: "yes" is no boolean, so `enabled` keeps its default while the
    // 0.5 beside it is taken, and a 7 in place of a channel leaves that channel at its defaults.
    QTest::newRow("wrong types keep each default")
        << R"({"newTicket":{"enabled":"yes","volume":0.5},"urgent":7})"
        << R"({"newTicket":{"enabled":true,"volume":0.5},"urgent":{"enabled":true,"volume":1},"overdue":{"enabled":false,"volume":0.5}})";
    // Out-of-range volumes go to the nearer end, 4 to 1 and -1 to 0, and are not replaced by the
    // default.
    QTest::newRow("volume held within 0 to 1")
        << R"({"newTicket":{"enabled":false,"volume":4},"urgent":{"volume":-1}})"
        << R"({"newTicket":{"enabled":false,"volume":1},"urgent":{"enabled":true,"volume":0},"overdue":{"enabled":false,"volume":0.5}})";
}

void TestKdsBoardSounds::settingsStoredAndReadBack()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    {
        // The inner block destroys the first store before the file is opened again, so the last
        // check reads from disk and not from an object still in memory.
        auto store = PreferenceStore::open(dir.filePath("p.json"));
        if (!stored.isNull())
            QVERIFY(TestSupport::waitFor(store->setString(KdsSoundSettings::storageKey, stored)));
        KdsSoundSettingsNotifier holder(*store);
        QCOMPARE(holder.settings().toJson(), expected);
        // An update is what the next start reads.
        KdsSoundSettings next = holder.settings();
        next.newTicket.volume = 0.35;
        holder.update(next);
        // Waiting for the flush makes sure the update is in the file before the store goes away.
        QVERIFY(TestSupport::waitFor(store->flush()));
    }
    auto reopened = PreferenceStore::open(dir.filePath("p.json"));
    // No row has 0.35 as its volume, so it can come from the update alone.
    QCOMPARE(KdsSoundSettingsNotifier(*reopened).settings().newTicket.volume, 0.35);
}

// Three weeks of a busy kitchen on one screen: a ticket every 3 minutes, each
// on the board for 40 minutes, a feed every minute. Every ticket chimes once,
// and what is remembered stays about a day's tickets however long it runs.
void TestKdsBoardSounds::rememberedTicketsStayBoundedOverWeeks()
{
    constexpr int kEvery = 3;
    constexpr int kStay = 40;
    // 21 * 24 * 60 = 30'240 minutes, with one feed for each.
    constexpr int kMinutes = 21 * 24 * 60;
    FakeScheduler clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)); // UTC: no zone lookups per feed
    KdsAlertDetector detector;
    auto ticket = [&](int n) {
        OrderEntity o;
        o.id = QStringLiteral("t-%1").arg(n);
        o.status = OrderStatus::cooking;
        o.firedAt = clock.now();
        OrderItemEntity line;
        line.id = o.id + QStringLiteral("-1");
        line.status = KitchenItemStatus::cooking;
        o.items = {line};
        return o;
    };
    // Tickets that arrive in the time the detector remembers one; for a day of 24 hours that is
    // 1'440 / 3 = 480.
    const qsizetype dayOfTickets = std::chrono::minutes(KdsAlertDetector::kForgetAfter).count() / kEvery;
    QList<std::pair<int, OrderEntity>> board; // minute it came, ticket
    int chimes = 0;
    qsizetype most = 0;
    for (int minute = 0; minute <= kMinutes; ++minute) {
        // A ticket that came at minute 0 is in the feeds of minutes 0 to 39 and gone at 40.
        board.removeIf([&](const auto &t) { return minute - t.first >= kStay; });
        if (minute % kEvery == 0)
            board.append({minute, ticket(minute / kEvery)});
        QList<OrderEntity> orders;
        for (const auto &t : std::as_const(board))
            orders.append(t.second);
        const KdsAlertSet due = detector.feed(orders, clock.now(), {}, KdsTargetsDto{});
        // Adds 0 or 1 for each feed, which counts tickets correctly because no two arrive in the
        // same minute.
        chimes += due.test(size_t(AlertSound::newTicket));
        most = std::max(most, detector.rememberedTicketCount());
        // The lower bound rules out a detector that stays small by forgetting too early, which
        // would make returning tickets chime again.
        if (minute == 2 * 24 * 60) // a day's tickets are still known
            QVERIFY(detector.rememberedTicketCount() >= dayOfTickets);
        clock.advance(60'000);
    }
    // Tickets come at minutes 0, 3, up to 30'240, which makes 10'081; the first is on the priming
    // load and silent, so 10'080 chimes remain.
    QCOMPARE(chimes, kMinutes / kEvery); // each new ticket once, the first board primes
    // The upper bound is a day's tickets, plus the 40 / 3 = 13 that a stay on the board adds, plus
    // 2 for rounding at the edges: 480 + 13 + 2 = 495 for a 24-hour day.
    QVERIFY2(most <= dayOfTickets + kStay / kEvery + 2, qPrintable(QString::number(most)));
}

QTEST_GUILESS_MAIN(TestKdsBoardSounds)
#include "tst_kds_board_sounds.moc"
