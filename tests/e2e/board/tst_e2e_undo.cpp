// Undo of a serve with the real binary in a real window against the
// simulator: the cook serves a ticket, taps UNDO on the bar that follows, and
// the ticket is back on the board and, on the server, ready again.
#include "E2eSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// The ticket is brought to its ready, paid state through the simulator before the display starts,
// so the display under test only serves and undoes. Each step is checked twice: on the board by
// view key, and on the server through its order list.
class TstE2eUndo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serveThenUndo()
    {
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1440, 900}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        // The same group, hot, appears in the bump and list requests below, so the display and the
        // checks look at the same kitchen station's orders.
        session.setPreferences(session.signedInCook({"hot"}));

        // A paid ticket whose lines another screen already finished: its foot offers SERVED.
        const QString id = session.simulatorAdmin("POST", "/sim/orders",
                                                  QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                               .toObject()
                               .value("id")
                               .toString();
        QVERIFY(!id.isEmpty());
        // Each PATCH moves the ticket one step on, so it is sent twice: first to cooking, then to
        // ready.
        const QString bump = "/api/v1/kds/orders/" + id + "/bump?groupId=hot";
        QVERIFY(session.simulatorAdmin("PATCH", bump).isObject()); // cooking
        QVERIFY(session.simulatorAdmin("PATCH", bump).isObject()); // ready
        QVERIFY(session.simulatorAdmin("POST", "/sim/orders/" + id + "/pay", {{"paid", true}}).isObject());
        // Fetches the group's whole order list afresh on each call; statusOf then picks this
        // ticket's status out of it.
        const auto serverStatus = [&] {
            return session.simulatorAdmin("GET", "/api/v1/kds/orders?groupId=hot").toObject().value("orders").toArray();
        };
        const auto statusOf = [&](const QJsonArray &orders) {
            for (const QJsonValue &o : orders)
                if (o.toObject().value("id").toString() == id)
                    return o.toObject().value("status").toString();
            // Not a server status: it stands for an id that is not in the list, which is how a
            // served ticket looks.
            return QStringLiteral("gone");
        };
        QCOMPARE(statusOf(serverStatus()), QStringLiteral("READY"));

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
        const QString ticket = QStringLiteral("kds-ticket-") + id;
        QVERIFY2(session.waitForView(ticket), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-ticket-action")));
        // The tap needs the button to stay where it was found, so the layout has to settle first.
        QVERIFY(session.waitForStillScreen());

        QVERIFY(session.tap(QStringLiteral("kds-ticket-action")));
        QVERIFY2(session.waitForViewGone(ticket, 5'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-undo-bar"), 5'000), qPrintable(session.kdsOutput()));
        // The board can drop the ticket before the server has handled the serve, so the server is
        // polled. Undo is tapped only after this, so it has a completed serve to take back.
        QVERIFY(QTest::qWaitFor([&] { return statusOf(serverStatus()) == QLatin1String("gone"); }, 5'000));
        QVERIFY(!session.screenshot(QStringLiteral("board-undo-bar")).isEmpty());

        QVERIFY(session.tap(QStringLiteral("kds-undo-button")));
        QVERIFY2(session.waitForView(ticket, 5'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-undo-bar"), 2'000));
        // Asked once, without polling: by the time the ticket is back and the bar gone, the server
        // must already have it ready.
        QCOMPARE(statusOf(serverStatus()), QStringLiteral("READY"));
    }
};

// No GUI application is needed here, as the window belongs to the display's own process.
QTEST_GUILESS_MAIN(TstE2eUndo)
#include "tst_e2e_undo.moc"
