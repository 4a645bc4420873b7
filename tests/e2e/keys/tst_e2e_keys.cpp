// The board run from the keyboard alone, as from a bump bar: the real binary
// in a real window against the simulator, keys typed with xdotool. The cursor
// shows and moves, Enter starts, finishes and serves one ticket and the server
// agrees at each step, the all-day panel opens on the key the preference file
// gives it, and Home goes back to the dashboard. Screenshots of the cursor and
// of the panel. Then a cook mixing keys and touch: Enter held down moves its
// ticket one step only, and the keys still act after a tap on ACKNOWLEDGE and
// after the settings dialog was tapped open and shut.
#include "E2eSession.h"

#include <algorithm>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject item(const QString &productId, int quantity = 1)
{
    return QJsonObject{{"productId", productId}, {"quantity", quantity}};
}

} // namespace

class TstE2eKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys();
    void heldKeyAndTaps();

private:
    // The ticket under the cursor: the card its outline goes round.
    QString cursorTicket(E2eSession &session) const
    {
        const std::optional<QRect> cursor = session.view(QStringLiteral("kds-ticket-cursor"));
        if (!cursor)
            return QString();
        for (const QString &id : openOrders(session)) {
            const std::optional<QRect> card = session.view(QStringLiteral("kds-ticket-") + id);
            if (card && cursor->contains(card->center()) && cursor->width() >= card->width())
                return id;
        }
        return QString();
    }

    // The server's open orders, id → status.
    QHash<QString, QString> openOrderStatus(E2eSession &session) const
    {
        QHash<QString, QString> status;
        const QJsonValue listed = session.simulatorAdmin("GET", "/sim/orders");
        const QJsonArray open = listed.isArray() ? listed.toArray() : listed.toObject().value("orders").toArray();
        for (const QJsonValue &o : open)
            status.insert(o.toObject().value("id").toString(), o.toObject().value("status").toString());
        return status;
    }
    QStringList openOrders(E2eSession &session) const { return openOrderStatus(session).keys(); }
    // "" once the order is no longer listed.
    QString serverStatus(E2eSession &session, const QString &id) const
    {
        return openOrderStatus(session).value(id);
    }

    // Waits for the cursor to be on a ticket other than `from` and names it;
    // "" when it stays.
    QString cursorMovedFrom(E2eSession &session, const QString &from) const
    {
        QString id;
        const bool moved = QTest::qWaitFor([&] {
            id = cursorTicket(session);
            return !id.isEmpty() && id != from;
        }, 5'000);
        return moved ? id : QString();
    }

    // The tickets on screen in the order the number keys count them: down
    // each column, the left column first.
    QStringList readingOrder(E2eSession &session) const
    {
        QList<QPair<QRect, QString>> cards;
        for (const QString &id : openOrders(session))
            if (const std::optional<QRect> card = session.view(QStringLiteral("kds-ticket-") + id))
                cards.append({*card, id});
        std::sort(cards.begin(), cards.end(), [](const auto &a, const auto &b) {
            return a.first.x() != b.first.x() ? a.first.x() < b.first.x() : a.first.y() < b.first.y();
        });
        QStringList ids;
        for (const auto &card : cards)
            ids << card.second;
        return ids;
    }

    // The keys act on the board: 1 and 2 put the cursor on the first and
    // the second ticket, Up goes back, M opens the ticket picker and Esc
    // closes it. Empty when they did, else what failed.
    QString keysReachTheBoard(E2eSession &session) const
    {
        if (!session.waitForStillScreen())
            return QStringLiteral("the screen never settled");
        const QStringList order = readingOrder(session);
        if (order.size() < 2)
            return QStringLiteral("fewer than two tickets on screen");
        const auto lands = [&](const QString &key, const QString &expected) {
            return session.key(key) && QTest::qWaitFor([&] { return cursorTicket(session) == expected; }, 5'000);
        };
        if (!lands(QStringLiteral("1"), order[0]))
            return QStringLiteral("1 did not put the cursor on %1 but on %2").arg(order[0], cursorTicket(session));
        if (!lands(QStringLiteral("2"), order[1]))
            return QStringLiteral("2 did not put the cursor on %1 but on %2").arg(order[1], cursorTicket(session));
        if (!lands(QStringLiteral("Up"), order[0]))
            return QStringLiteral("Up did not go back to %1 but to %2").arg(order[0], cursorTicket(session));
        if (!session.key(QStringLiteral("m")) || !session.waitForView(QStringLiteral("kds-picker-box"), 5'000))
            return QStringLiteral("M opened no picker");
        if (!session.key(QStringLiteral("Escape")) || !session.waitForViewGone(QStringLiteral("kds-picker-box"), 5'000))
            return QStringLiteral("Esc left the picker open");
        return QString();
    }

    // Requests of the simulator's log from atMs on that match.
    int simulatorRequests(E2eSession &session, const QString &pattern, qint64 fromMs) const
    {
        int count = 0;
        for (const E2eSession::TimedLine &line : session.simulatorLines())
            count += line.atMs >= fromMs && line.text.contains(pattern) ? 1 : 0;
        return count;
    }
};

void TstE2eKeys::keys()
{
    if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));

    E2eSession session;
    QVERIFY2(session.startDisplay({1440, 900}), qPrintable(session.lastError()));
    QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
    // The all-day panel moved to F2, as an installer would for a bump bar
    // without letters.
    QJsonObject prefs = session.signedInCook();
    prefs.insert("kds.keys.allDay", QJsonArray{"F2"});
    session.setPreferences(prefs);
    const QList<QJsonObject> orders{
        {{"orderType", "DINE_IN"}, {"tableNumber", "4"}, {"ageMinutes", 9},
         {"items", QJsonArray{item("p-plov", 2), item("p-lagman")}}},
        {{"orderType", "TAKEAWAY"}, {"ageMinutes", 6}, {"items", QJsonArray{item("p-manti", 3), item("p-plov")}}},
        {{"orderType", "DINE_IN"}, {"tableNumber", "9"}, {"ageMinutes", 2}, {"items", QJsonArray{item("p-shurpa")}}},
    };
    QStringList ids;
    for (const QJsonObject &order : orders) {
        const QJsonValue added = session.simulatorAdmin("POST", "/sim/orders", order);
        QVERIFY(added.isObject());
        ids << added.toObject().value("id").toString();
    }

    QVERIFY2(session.startKds(), qPrintable(session.lastError()));
    QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab"), 20'000), qPrintable(session.kdsOutput()));
    QVERIFY(session.tap(QStringLiteral("kds-home-orders-fab")));
    for (const QString &id : ids)
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + id), qPrintable(session.kdsOutput()));
    QVERIFY(session.waitForStillScreen());

    // No cursor until a key is pressed; the first one only shows it. The
    // simulator's own kitchen is on the board too: the cursor walks the
    // columns down to the takeaway order.
    QVERIFY(!session.view(QStringLiteral("kds-ticket-cursor")));
    QVERIFY(session.key(QStringLiteral("Down")));
    QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-cursor")), qPrintable(session.kdsOutput()));
    const QString first = cursorMovedFrom(session, QString());
    QVERIFY2(!first.isEmpty(), qPrintable(session.kdsOutput()));
    QVERIFY(session.key(QStringLiteral("Right")));
    const QString beside = cursorMovedFrom(session, first);
    QVERIFY(!beside.isEmpty());
    QVERIFY(session.key(QStringLiteral("Left")));
    QCOMPARE(cursorMovedFrom(session, beside), first);
    const QString target = ids.at(1);
    QStringList walked{first};
    for (int step = 0; step < 40 && walked.last() != target && !walked.last().isEmpty(); ++step) {
        QVERIFY(session.key(QStringLiteral("Down")));
        walked << cursorMovedFrom(session, walked.last());
    }
    QVERIFY2(walked.last() == target, qPrintable(walked.join(QLatin1Char(' '))));
    QVERIFY(!session.screenshot(QStringLiteral("keys-cursor")).isEmpty());

    // Enter moves the ticket under the cursor one step on, and the server
    // follows: started, finished, served (it leaves the board).
    QCOMPARE(serverStatus(session, target), QStringLiteral("NEW"));
    const QList<QPair<QString, QString>> steps{{"Return", "IN_PROGRESS"}, {"space", "READY"}, {"KP_Enter", ""}};
    for (const auto &[key, status] : steps) {
        QVERIFY(session.key(key));
        QVERIFY2(QTest::qWaitFor([&] { return serverStatus(session, target) == status; }, 10'000),
                 qPrintable(QStringLiteral("after %1 the server says %2, not %3\n%4")
                                .arg(key, serverStatus(session, target), status, session.kdsOutput())));
    }
    QVERIFY2(session.waitForViewGone(QStringLiteral("kds-ticket-") + target), qPrintable(session.kdsOutput()));
    // The cursor stays where the served ticket stood, on the one there now.
    const QString after = cursorMovedFrom(session, target);
    QVERIFY2(!after.isEmpty() && after != target, qPrintable(after));
    QCOMPARE(serverStatus(session, ids.at(0)), QStringLiteral("NEW"));

    // The all-day panel on the key the preference file gave it.
    QVERIFY(session.key(QStringLiteral("F2")));
    QVERIFY2(session.waitForView(QStringLiteral("kds-allday-panel")), qPrintable(session.kdsOutput()));
    QVERIFY(!session.screenshot(QStringLiteral("keys-allday")).isEmpty());
    QVERIFY(session.key(QStringLiteral("a")));
    QVERIFY(session.waitForStillScreen());
    QVERIFY2(session.view(QStringLiteral("kds-allday-panel")), "the letter A no longer toggles the panel");

    QVERIFY(session.key(QStringLiteral("Home")));
    QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab")), qPrintable(session.kdsOutput()));
}

void TstE2eKeys::heldKeyAndTaps()
{
    if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs ") + missing));

    E2eSession session;
    QVERIFY2(session.startDisplay({1440, 900}), qPrintable(session.lastError()));
    QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
    session.setPreferences(session.signedInCook());
    const QJsonValue held = session.simulatorAdmin(
        "POST", "/sim/orders",
        {{"orderType", "DINE_IN"}, {"tableNumber", "5"}, {"ageMinutes", 8}, {"items", QJsonArray{item("p-plov")}}});
    const QJsonValue stopped = session.simulatorAdmin(
        "POST", "/sim/orders",
        {{"orderType", "TAKEAWAY"}, {"ageMinutes", 7}, {"items", QJsonArray{item("p-manti", 2)}}});
    QVERIFY(held.isObject() && stopped.isObject());
    const QString target = held.toObject().value("id").toString();
    const QString stop = stopped.toObject().value("id").toString();
    QVERIFY(!session.simulatorAdmin("POST", "/sim/orders/" + stop + "/stop", {{"reason", "Mehmon ketdi"}}).isNull());

    QVERIFY2(session.startKds(), qPrintable(session.lastError()));
    QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab"), 20'000), qPrintable(session.kdsOutput()));
    QVERIFY(session.tap(QStringLiteral("kds-home-orders-fab")));
    QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + target), qPrintable(session.kdsOutput()));
    QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-action")), qPrintable(session.kdsOutput()));
    QVERIFY(session.waitForStillScreen());

    // The cursor to the ticket, then Enter held for 1.5 s: the keyboard
    // repeats it some twenty times, the ticket is started once.
    QVERIFY(session.key(QStringLiteral("Down")));
    QStringList walked{cursorMovedFrom(session, QString())};
    for (int step = 0; step < 40 && walked.last() != target && !walked.last().isEmpty(); ++step) {
        QVERIFY(session.key(QStringLiteral("Down")));
        walked << cursorMovedFrom(session, walked.last());
    }
    QVERIFY2(walked.last() == target, qPrintable(walked.join(QLatin1Char(' '))));
    QCOMPARE(serverStatus(session, target), QStringLiteral("NEW"));
    const qint64 holdStart = session.elapsedMs();
    QVERIFY2(session.holdKey(QStringLiteral("Return"), 1'500), qPrintable(session.lastError()));
    QVERIFY2(QTest::qWaitFor([&] { return serverStatus(session, target) != QLatin1String("NEW"); }, 10'000),
             "the ticket was not started");
    QVERIFY(session.waitForStillScreen());
    const QString ofTarget = QStringLiteral("/orders/%1/").arg(target);
    const auto requests = [&] {
        QStringList lines;
        for (const E2eSession::TimedLine &line : session.simulatorLines())
            if (line.atMs >= holdStart && line.text.contains(ofTarget))
                lines << line.text;
        return lines.join(QLatin1Char('\n'));
    };
    QVERIFY2(simulatorRequests(session, ofTarget, holdStart) == 1, qPrintable(requests()));
    QCOMPARE(serverStatus(session, target), QStringLiteral("IN_PROGRESS"));

    // A tap on ACKNOWLEDGE: the stopped ticket leaves and the keys still
    // act on the board.
    QVERIFY(session.waitForStillScreen());
    QVERIFY(session.tap(QStringLiteral("kds-ticket-action")));
    QVERIFY2(session.waitForViewGone(QStringLiteral("kds-ticket-") + stop), qPrintable(session.kdsOutput()));
    QVERIFY(session.waitForStillScreen());
    QString failed = keysReachTheBoard(session);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // The settings dialog tapped open and shut.
    QVERIFY(session.tap(QStringLiteral("kds-nav-settings")));
    QVERIFY2(session.waitForView(QStringLiteral("kds-settings-cancel")), qPrintable(session.kdsOutput()));
    QVERIFY(session.tap(QStringLiteral("kds-settings-cancel")));
    QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-cancel")));
    failed = keysReachTheBoard(session);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Nothing was stepped by those keys.
    QVERIFY2(simulatorRequests(session, ofTarget, holdStart) == 1, qPrintable(requests()));
    QCOMPARE(serverStatus(session, target), QStringLiteral("IN_PROGRESS"));
}

QTEST_GUILESS_MAIN(TstE2eKeys)
#include "tst_e2e_keys.moc"
