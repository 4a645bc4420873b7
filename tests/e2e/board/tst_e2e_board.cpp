// The kitchen board with the real binary in a real window against the
// simulator: a signed-in display opens the board from the home dashboard,
// new orders arrive by the live channel, an acknowledged stop
// reaches the server and the ticket leaves for good, and a killed simulator turns the
// board stale after 20 s and fresh again once it is restarted.
// Screenshots of the home screen and of a busy board (a chat bot's ticket
// with emoji in its dish name and note among them), light and dark.
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace {

QJsonObject item(const QString &productId, int quantity = 1, const QString &notes = {})
{
    QJsonObject o{{"productId", productId}, {"quantity", quantity}};
    if (!notes.isEmpty())
        o.insert("notes", notes);
    return o;
}

} // namespace

class TstE2eBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void board_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void board()
    {
        QFETCH(QString, theme);
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        QJsonObject prefs = session.signedInCook();
        if (theme == QLatin1String("dark")) {
            prefs.insert("theme_mode", 2);
            prefs.insert("kds.theme.lightDefault.migrated", true);
        }
        session.setPreferences(prefs);

        // A busy kitchen: orders of every service mode and channel, of several ages.
        const QList<QJsonObject> rush{
            {{"orderType", "DINE_IN"}, {"tableNumber", "7"}, {"waiterName", "Madina"}, {"guestCount", 4}, {"ageMinutes", 3},
             {"items", QJsonArray{item("p-plov", 2), item("p-achichuk"), item("p-shurpa", 1, "No onion")}}},
            // A chat bot's order: its own dish name and a note, both with emoji.
            {{"orderType", "TAKEAWAY"}, {"source", "TELEGRAM"}, {"customerName", "Jasur"}, {"ageMinutes", 12},
             {"items", QJsonArray{QJsonObject{{"productId", "p-lagman"}, {"productName", "Lagman 🍜"},
                                              {"notes", "🌶️ Extra spicy 🔥"}},
                                  item("p-manti", 3)}}},
            {{"orderType", "DELIVERY"}, {"source", "UZUM_TEZKOR"}, {"ageMinutes", 24}, {"notes", "Call at the door"},
             {"items", QJsonArray{item("p-dimlama"), item("p-fries", 2)}}},
            {{"orderType", "DINE_IN"}, {"placeName", "Terrace"}, {"ageMinutes", 17},
             {"items", QJsonArray{item("p-carbonara"), item("p-caesar"), item("p-borscht")}}},
            {{"orderType", "DELIVERY"}, {"source", "YANDEX_EATS"}, {"ageMinutes", 1},
             {"items", QJsonArray{item("p-chuchvara", 2), item("p-mastava")}}},
            {{"orderType", "DINE_IN"}, {"tableNumber", "12"}, {"guestCount", 2}, {"ageMinutes", 8},
             {"items", QJsonArray{item("p-manti", 2), item("p-caesar")}}},
        };
        QStringList rushIds;
        for (const QJsonObject &order : rush) {
            const QJsonValue added = session.simulatorAdmin("POST", "/sim/orders", order);
            QVERIFY(added.isObject());
            rushIds << added.toObject().value("id").toString();
        }

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab")), qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("board-home-") + theme).isEmpty());

        QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-nav-orders")), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-board-columns")));

        // A new order reaches the board by the live channel, well before the
        // next poll could bring it (how fast is bench/change_latency's figure).
        const QJsonValue created = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"items", QJsonArray{item("p-plov"), item("p-lagman", 2)}}});
        const QString newId = created.toObject().value("id").toString();
        QVERIFY(!newId.isEmpty());
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + newId, 3'000), qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("board-busy-") + theme).isEmpty());

        // A stopped ticket offers ACKNOWLEDGE at its foot (the only footer
        // button on this board); tapping it reaches the server, which lets
        // the order go from the kitchen, and the ticket leaves the board for
        // good.
        const QString stopped = rushIds.at(2);
        const QString stoppedTicket = QStringLiteral("kds-ticket-") + stopped;
        QVERIFY(session.simulatorAdmin("POST", "/sim/orders/" + stopped + "/stop", {{"reason", "Guest left"}}).isObject());
        const QString actionKey = QStringLiteral("kds-ticket-action");
        // The card was there before the stop: the stop has reached the board
        // once its footer button shows.
        QVERIFY2(session.waitForView(actionKey, 10'000), qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("board-stopped-") + theme).isEmpty());
        // Columns may still rebalance around the grown card: a tap that lands
        // elsewhere (a line opens the picker) is dismissed and tried again.
        bool acknowledged = false;
        for (int attempt = 0; attempt < 3 && !acknowledged; ++attempt) {
            if (!session.waitForView(actionKey, 1'000))
                break;
            QVERIFY(session.tap(actionKey));
            acknowledged = session.waitForViewGone(actionKey, 3'000);
            if (!acknowledged && session.waitForView(QStringLiteral("kds-rung-PENDING"), 200))
                QVERIFY(session.key(QStringLiteral("Escape")));
        }
        const auto listedOnServer = [&] {
            const QJsonValue listed = session.simulatorAdmin("GET", "/sim/orders");
            const QJsonArray open = listed.isArray() ? listed.toArray() : listed.toObject().value("orders").toArray();
            return std::any_of(open.begin(), open.end(),
                               [&](const QJsonValue &o) { return o.toObject().value("id").toString() == stopped; });
        };
        if (!acknowledged || !QTest::qWaitFor([&] { return !listedOnServer(); }, 5'000)
            || !session.waitForViewGone(stoppedTicket, 5'000)) {
            (void)session.screenshot(QStringLiteral("board-ack-failed-") + theme);
            QFAIL(qPrintable(QStringLiteral("not acknowledged: button %1, ticket %2, order %3 on the server\n%4")
                                 .arg(session.view(actionKey) ? "still shown" : "gone",
                                      session.view(stoppedTicket) ? "still shown" : "gone",
                                      listedOnServer() ? "still listed" : "no longer listed", session.kdsOutput())));
        }
        // It stays gone: once a later order is on the board, the board has
        // refreshed since, and the acknowledged ticket has not come back.
        const QString later = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"items", QJsonArray{item("p-manti")}}}).toObject().value("id").toString();
        QVERIFY(!later.isEmpty());
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + later, 10'000), qPrintable(session.kdsOutput()));
        QVERIFY2(!session.view(stoppedTicket), qPrintable(session.kdsOutput()));

        if (theme != QLatin1String("light"))
            return;

        // The simulator dies: the board turns stale after 20 s and fresh
        // again once a simulator answers on the same address.
        QElapsedTimer down;
        down.start();
        session.killSimulator();
        QVERIFY2(session.waitForView(QStringLiteral("kds-alert-strip"), 35'000), qPrintable(session.kdsOutput()));
        // Stale counts from the last good refresh, which came at most one
        // 5 s poll before the server went down.
        QVERIFY2(down.elapsed() >= 15'000, qPrintable(QStringLiteral("stale after %1 ms").arg(down.elapsed())));
        QVERIFY(!session.screenshot(QStringLiteral("board-stale-") + theme).isEmpty());
        QVERIFY2(session.restartSimulator(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForViewGone(QStringLiteral("kds-alert-strip"), 30'000), qPrintable(session.kdsOutput()));
    }
};

QTEST_GUILESS_MAIN(TstE2eBoard)
#include "tst_e2e_board.moc"
