// The board's items section with the real binary in a real window against
// the simulator: a cook switches to Items, taps a waiting line and the server
// holds it cooking, taps it again for ready, and a long press opens the line
// status picker. A line of another station is listed without a timer.
// Screenshots light and dark.
#include "E2eSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The line's status as the simulator holds it; empty when it is not listed.
QString serverStatus(const QJsonValue &orders, const QString &lineId)
{
    const QJsonArray list = orders.isArray() ? orders.toArray() : orders.toObject().value("orders").toArray();
    for (const QJsonValue &o : list)
        for (const QJsonValue &i : o.toObject().value("items").toArray())
            if (i.toObject().value("id").toString() == lineId)
                return i.toObject().value("itemStatus").toString().toUpper();
    return {};
}

QString lineIdOf(const QJsonValue &order, const QString &productId)
{
    for (const QJsonValue &i : order.toObject().value("items").toArray())
        if (i.toObject().value("productId").toString() == productId)
            return i.toObject().value("id").toString();
    return {};
}

} // namespace

class TstE2eItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void items()
    {
        QFETCH(QString, theme);
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        // The hot station only: the salads belong to the cold one.
        QJsonObject prefs = session.signedInCook({"hot"});
        if (theme == QLatin1String("dark")) {
            prefs.insert("theme_mode", 2);
            prefs.insert("kds.theme.lightDefault.migrated", true);
        }
        session.setPreferences(prefs);

        const QJsonValue older = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "DINE_IN"}, {"tableNumber", 7}, {"ageMinutes", 12}, {"notes", "Birthday"},
                        {"items", QJsonArray{QJsonObject{{"productId", "p-plov"}, {"quantity", 2}},
                                             QJsonObject{{"productId", "p-caesar"}}}}});
        const QJsonValue newer = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"ageMinutes", 3},
                        {"items", QJsonArray{QJsonObject{{"productId", "p-lagman"}},
                                             QJsonObject{{"productId", "p-manti"}, {"quantity", 3}}}}});
        const QString plov = lineIdOf(older, "p-plov");
        const QString caesar = lineIdOf(older, "p-caesar");
        const QString lagman = lineIdOf(newer, "p-lagman");
        QVERIFY(!plov.isEmpty() && !caesar.isEmpty() && !lagman.isEmpty());

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
        // The board slides in over the home screen and takes no taps until
        // it is in place: tap Items until the section shows (a second tap on
        // the current section changes nothing).
        QVERIFY2(session.waitForView(QStringLiteral("kds-board-columns")), qPrintable(session.kdsOutput()));
        bool switched = false;
        for (int attempt = 0; attempt < 5 && !switched; ++attempt) {
            QVERIFY2(session.tap(QStringLiteral("kds-nav-items")), qPrintable(session.lastError()));
            switched = session.waitForView(QStringLiteral("kds-items-view"), 2'000);
        }
        QVERIFY2(switched, qPrintable(session.kdsOutput()));
        const QString plovRow = QStringLiteral("kds-line-row-") + plov;
        QVERIFY2(session.waitForView(plovRow), qPrintable(session.kdsOutput()));

        // Oldest first; the other station's line is listed, without a timer.
        QVERIFY(session.waitForView(QStringLiteral("kds-line-row-") + caesar));
        QVERIFY(session.waitForView(QStringLiteral("kds-line-clock-") + plov));
        QVERIFY(!session.view(QStringLiteral("kds-line-clock-") + caesar));
        QVERIFY(session.view(plovRow)->y() < session.view(QStringLiteral("kds-line-row-") + lagman)->y());
        QVERIFY(!session.screenshot(QStringLiteral("items-") + theme).isEmpty());

        // Tap: waiting → cooking, held by the server.
        QVERIFY(session.tap(plovRow));
        QVERIFY2(QTest::qWaitFor([&] { return serverStatus(session.simulatorAdmin("GET", "/sim/orders"), plov)
                                                  == QLatin1String("COOKING"); }, 10'000),
                 qPrintable(session.kdsOutput()));

        // Tap again: cooking → ready. A tap that lands while the first change
        // is still in flight is ignored, and a ready line ignores taps, so
        // tapping until the server holds it ready can never overshoot.
        bool ready = false;
        for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
            QVERIFY(session.tap(plovRow));
            ready = QTest::qWaitFor([&] { return serverStatus(session.simulatorAdmin("GET", "/sim/orders"), plov)
                                                 == QLatin1String("READY"); }, 2'000);
        }
        QVERIFY2(ready, qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("items-ready-") + theme).isEmpty());

        // A long press opens the line status picker for that line.
        const QString lagmanRow = QStringLiteral("kds-line-row-") + lagman;
        QVERIFY2(session.longPress(lagmanRow, QStringLiteral("kds-rung-COOKING")), qPrintable(session.lastError()));
        QVERIFY(!session.screenshot(QStringLiteral("items-picker-") + theme).isEmpty());
        QCOMPARE(serverStatus(session.simulatorAdmin("GET", "/sim/orders"), lagman), QStringLiteral("PENDING"));
        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-rung-COOKING"), 5'000));
    }
};

QTEST_GUILESS_MAIN(TstE2eItems)
#include "tst_e2e_items.moc"
