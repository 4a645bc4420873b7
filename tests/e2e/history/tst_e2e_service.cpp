// Speed of service on the real display at 1280x800, light and dark: a
// history of earlier days and hours in the display's data folder, a ticket
// the cook takes through the kitchen on the board, the strip's figures
// tapped open, the screen photographed, and `kds --report` read beside the
// running display.
#include "E2eSession.h"

#include "features/history/data/KdsHistoryDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// Tickets of a day at the hours given (local), each ready `minutes` later.
QList<KdsHistoryEvent> dayOf(const QDate &day, const QList<QPair<QTime, int>> &tickets, const QString &tag)
{
    // Each ticket adds three events in order: seen, one lineReady and ready. An empty ticket list
    // gives an empty result, which happens for today shortly after midnight.
    QList<KdsHistoryEvent> events;
    int n = 0;
    for (const auto &[time, minutes] : tickets) {
        KdsHistoryEvent seen;
        seen.kind = KdsHistoryEventKind::seen;
        // The tag keeps ids apart between calls, since the caller writes all its days into one
        // database: "y-1" and "w-1" are different orders although both carry order number 101.
        seen.orderId = QStringLiteral("%1-%2").arg(tag).arg(++n);
        seen.firedAt = QDateTime(day, time).toMSecsSinceEpoch();
        seen.at = seen.firedAt;
        seen.orderNumber = 100 + n;
        // The counter varies the tickets: every third is a delivery, odd ones are Plov at the hot
        // station and even ones Lagman at the cold one. Six tickets give two deliveries and three
        // of each dish.
        seen.serviceMode = n % 3 == 0 ? QStringLiteral("DELIVERY") : QStringLiteral("DINE_IN");
        seen.channel = QStringLiteral("OWN");
        seen.stations = {n % 2 ? QStringLiteral("hot") : QStringLiteral("cold")};
        seen.targetMinutes = 20;
        events << seen;
        KdsHistoryEvent line = seen;
        line.kind = KdsHistoryEventKind::lineReady;
        // Widened before multiplying so that the milliseconds are computed in 64 bits. A ticket
        // fired at 12:05 with 12 minutes gets 720,000 ms added and is ready at 12:17.
        line.at = seen.firedAt + qint64(minutes) * 60'000;
        line.lineId = seen.orderId + QStringLiteral("-1");
        line.productId = n % 2 ? QStringLiteral("p-plov") : QStringLiteral("p-lagman");
        line.productName = n % 2 ? QStringLiteral("Plov") : QStringLiteral("Lagman");
        line.quantity = 1;
        events << line;
        // Copied from the line event, so the order is ready at the very moment its single line is.
        // Only the line id is cleared, as this event stands for the whole order.
        KdsHistoryEvent ready = line;
        ready.kind = KdsHistoryEventKind::ready;
        ready.lineId.clear();
        events << ready;
    }
    return events;
}

} // namespace

// Runs one scenario once per theme, each time with a fresh session. History is written and the
// simulator's orders are prepared before the display program starts; then one ticket is bumped to
// ready by key, checked in the service screen, and looked up in the report of a second process.
// The steps depend on each other, so the first failed check ends that run.
class TstE2eService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void service_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void service()
    {
        QFETCH(QString, theme);
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1280, 800}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        QJsonObject prefs = session.signedInCook({"hot"});
        if (theme == QLatin1String("dark")) {
            prefs.insert("theme_mode", 2);
            prefs.insert("kds.theme.lightDefault.migrated", true);
        }
        session.setPreferences(prefs);

        // Earlier days at lunch and dinner, and earlier today where today has room.
        const QDateTime now = QDateTime::currentDateTime();
        // Taken from the same reading of the clock as the ticket times below, so a midnight
        // passing during setup can't split them over two dates.
        const QDate today = now.date();
        const QList<QPair<QTime, int>> lunch{{QTime(12, 5), 12}, {QTime(12, 20), 16}, {QTime(12, 45), 24},
                                             {QTime(13, 10), 18}, {QTime(18, 30), 22}, {QTime(19, 0), 14}};
        QList<KdsHistoryEvent> events = dayOf(today.addDays(-1), lunch, "y") + dayOf(today.addDays(-7), lunch, "w");
        QList<QPair<QTime, int>> earlier;
        // Steps from 180 to 40 minutes ago, at most eight tickets. Preparation takes 17 minutes
        // for the oldest (8 + 180 % 19) down to 10 for the newest (8 + 40 % 19), so each is ready
        // before now. The date check drops those before midnight: at 01:30 only the ones from 80,
        // 60 and 40 minutes ago remain.
        for (int back = 180; back >= 40; back -= 20) {
            const QDateTime fired = now.addSecs(-back * 60);
            if (fired.date() == today)
                earlier.append({fired.time(), 8 + back % 19});
        }
        events += dayOf(today, earlier, "t");
        {
            // The block ends the database object's life before the display program is started on
            // the same history.
            KdsHistoryDatabase db(session.historyPath(), KdsHistoryDatabase::Mode::readWrite);
            QVERIFY2(db.open(), qPrintable(db.error()));
            QVERIFY2(db.write(events), qPrintable(db.error()));
        }

        // The simulator's own kitchen is served by another screen first, so
        // that the bump bar's cursor lands on this test's ticket.
        const QJsonValue listed = session.simulatorAdmin("GET", "/sim/orders");
        const QJsonArray open = listed.isArray() ? listed.toArray() : listed.toObject().value("orders").toArray();
        for (const QJsonValue &order : open) {
            // The bump names all four stations, so it isn't limited to the hot one this cook is
            // signed in to. Replies are ignored because an order may need fewer than three bumps
            // to leave the list.
            const QString bump = "/api/v1/kds/orders/" + order.toObject().value("id").toString()
                + "/bump?groupId=hot,cold,grill,bar";
            for (int step = 0; step < 3; ++step)
                (void)session.simulatorAdmin("PATCH", bump);
        }
        // Posted after the loop above, which would otherwise bump this ticket away too. Plov is
        // the dish whose row the service screen is checked for later.
        const QString id = session.simulatorAdmin("POST", "/sim/orders",
                                                  QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                               .toObject()
                               .value("id")
                               .toString();
        // An empty id would turn the ticket's view key into the bare prefix and make the later
        // waits meaningless.
        QVERIFY(!id.isEmpty());
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kdsHomeRowService"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
        const QString ticket = QStringLiteral("kds-ticket-") + id;
        QVERIFY2(session.waitForView(ticket), qPrintable(session.kdsOutput()));

        // The cook starts the ticket and finishes it from the bump bar: the
        // first key shows the cursor, Enter bumps. Ready now, on this screen.
        QVERIFY(session.waitForStillScreen());
        QVERIFY(session.key(QStringLiteral("Down")));
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-cursor")), qPrintable(session.kdsOutput().right(4000)));
        // Two bumps only: the first starts the ticket, the second makes it ready. A third would
        // serve it and take it off the board.
        for (int step = 0; step < 2; ++step) {
            // Counted before the key is pressed, so the wait below sees only requests from this
            // step. Without it the second pass would be satisfied by the first pass's PATCH.
            const int from = session.simulatorLineCount();
            QVERIFY(session.key(QStringLiteral("Return")));
            const auto simulatorSaid = [&] {
                QStringList lines;
                for (const E2eSession::TimedLine &line : session.simulatorLines().mid(from))
                    lines << line.text;
                return lines.join('\n') + "\n" + session.kdsOutput().right(3000);
            };
            QVERIFY2(session.waitForSimulatorLine(QStringLiteral("PATCH /api/v1/kds/orders/") + id + "/bump", from),
                     qPrintable(simulatorSaid()));
            QVERIFY(session.waitForStillScreen());
        }
        // Ready a moment ago: the strip's average counts it.
        QVERIFY2(session.waitForView(QStringLiteral("kds-strip-service-average"), 10'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-strip-service-late")));

        QVERIFY(session.tap(QStringLiteral("kds-strip-service")));
        QVERIFY2(session.waitForView(QStringLiteral("kds-service-screen"), 5'000), qPrintable(session.kdsOutput()));
        for (const char *key : {"kds-service-chart-today", "kds-service-chart-yesterday", "kds-service-chart-lastweek",
                                "kds-service-stations", "kds-service-modes", "kds-service-dishes",
                                "kds-service-station-hot", "kds-service-dish-p-plov", "kds-service-target-yesterday"})
            QVERIFY2(session.waitForView(QString::fromLatin1(key), 5'000), key);
        QVERIFY(session.waitForStillScreen());
        QVERIFY(!session.screenshot(QStringLiteral("service-") + theme).isEmpty());
        // Cut texts elsewhere on the display don't fail this test; only keys of the service screen
        // and the strip count.
        for (const QString &cut : session.cutTexts())
            QVERIFY2(!cut.startsWith(QLatin1String("kds-service")) && !cut.startsWith(QLatin1String("kds-strip")),
                     qPrintable(cut));

        // The office's report, read while the display records.
        QProcess report;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Drops the last folder from the history file's directory, because the program adds its
        // own folder below the data home. A file at /tmp/x/kds/history.db gives /tmp/x.
        env.insert(QStringLiteral("XDG_DATA_HOME"), QFileInfo(session.historyPath()).dir().absolutePath()
                                                        .section(QLatin1Char('/'), 0, -2));
        report.setProcessEnvironment(env);
        report.start(qEnvironmentVariable("KDS_BINARY_DIR") + QStringLiteral("/bin/kds"),
                     {"--report", "--from", "today", "--format", "json"});
        QVERIFY(report.waitForFinished(20'000));
        QCOMPARE(report.exitCode(), 0);
        // Output that isn't a JSON array becomes an empty one, so a malformed report fails at the
        // search for the ticket below.
        const QJsonArray rows = QJsonDocument::fromJson(report.readAllStandardOutput()).array();
        // Searched by id rather than by position, since the tickets seeded for today can be in the
        // report as well.
        const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                        [&](const QJsonValue &row) { return row.toObject().value("order_id") == id; });
        QVERIFY2(found != rows.cend(), "the ticket made ready on the board is in the report");
        QVERIFY(found->toObject().value("ready_at").isString());
        // The name comes from the session's preferences, tying the recorded bump to the signed-in
        // cook.
        QCOMPARE(found->toObject().value("bumped_by").toString(), session.preferences().value("tarlon_kds.user_name").toString());

        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY2(session.waitForViewGone(QStringLiteral("kds-service-screen"), 5'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-board-columns")));
    }
};

QTEST_GUILESS_MAIN(TstE2eService)
#include "tst_e2e_service.moc"
