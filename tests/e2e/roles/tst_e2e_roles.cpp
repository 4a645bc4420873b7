// The expo and the guests' board with the real binary in a real window
// against the simulator. The expo hands over an all-ready ticket at the bump
// key, asks before one whose stations still cook, and ignores line taps. The
// guests' board moves a number from Preparing to Ready to gone as the
// kitchen makes the ticket ready and the expo serves it, and a 3 s press on a
// corner asks for a PIN that opens the settings. Screenshots of both roles,
// light and dark, in the three languages.
#include "E2eSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject item(const QString &productId, int quantity = 1)
{
    return QJsonObject{{"productId", productId}, {"quantity", quantity}};
}

// The simulator's copy of an order, or an empty object.
QJsonObject orderOnServer(E2eSession &session, const QString &orderId)
{
    const QJsonValue listed = session.simulatorAdmin("GET", "/sim/orders");
    const QJsonArray open = listed.isArray() ? listed.toArray() : listed.toObject().value("orders").toArray();
    for (const QJsonValue &o : open)
        if (o.toObject().value("id").toString() == orderId)
            return o.toObject();
    return {};
}

// What a station's cook does: every line of the order marked ready.
bool cookAll(E2eSession &session, const QString &orderId)
{
    const QJsonArray items = orderOnServer(session, orderId).value("items").toArray();
    if (items.isEmpty())
        return false;
    for (const QJsonValue &line : items) {
        const QString path = "/api/v1/kds/orders/" + orderId + "/items/" + line.toObject().value("id").toString()
            + "/status";
        if (!session.simulatorAdmin("PATCH", path, {{"status", "READY"}}).isObject())
            return false;
    }
    return true;
}

QString firstLine(E2eSession &session, const QString &orderId)
{
    const QJsonArray items = orderOnServer(session, orderId).value("items").toArray();
    return items.isEmpty() ? QString() : items.first().toObject().value("id").toString();
}

QJsonObject rolePreferences(E2eSession &session, const QString &role, const QString &theme, const QString &language)
{
    QJsonObject prefs = session.signedInCook(QJsonArray{"hot", "cold"});
    prefs.insert("kds.screen.role", role);
    prefs.insert("locale", language);
    prefs.insert("theme_mode", theme == QLatin1String("dark") ? 2 : 1);
    prefs.insert("kds.theme.lightDefault.migrated", true);
    return prefs;
}

} // namespace

class TstE2eRoles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expo()
    {
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        const QString ready = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"ageMinutes", 6}, {"items", QJsonArray{item("p-plov"), item("p-caesar")}}})
                                  .toObject().value("id").toString();
        const QString cooking = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "DINE_IN"}, {"tableNumber", "4"}, {"ageMinutes", 9},
                        {"items", QJsonArray{item("p-lagman"), item("p-caesar")}}})
                                    .toObject().value("id").toString();
        QVERIFY(!ready.isEmpty() && !cooking.isEmpty());
        QVERIFY(cookAll(session, ready));
        session.setPreferences(rolePreferences(session, "expo", "light", "en"));

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        // The expo opens on the board, the all-ready ticket framed and marked.
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + cooking, 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-expo-ready-mark")), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-expo-ready-frame")));
        QVERIFY(session.waitForView(QStringLiteral("kds-expo-station-hot")));

        // A line tap does nothing: no picker, nothing sent.
        const QString line = firstLine(session, cooking);
        QVERIFY(!line.isEmpty());
        const int before = session.simulatorLineCount();
        QVERIFY(session.tap(QStringLiteral("kds-line-") + line));
        QVERIFY(!session.waitForView(QStringLiteral("kds-rung-PENDING"), 1'500));
        QVERIFY(!session.waitForSimulatorLine(QStringLiteral("PATCH .*/items/"), before, 500));

        // The bump key hands over the ticket under the cursor. The first key
        // only shows the cursor, on the all-ready ticket (first on the
        // board); an arrow does that, as a second bump this soon would be
        // taken for the bar's contact bouncing.
        QVERIFY(session.key(QStringLiteral("Down")));
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-cursor"), 5'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.key(QStringLiteral("Return")));
        if (!session.waitForViewGone(QStringLiteral("kds-ticket-") + ready, 10'000)) {
            (void)session.screenshot(QStringLiteral("roles-expo-handover-failed"));
            QStringList sim;
            for (const auto &line : session.simulatorLines())
                sim << line.text;
            QFAIL(qPrintable(session.kdsOutput() + "\n--- simulator\n" + sim.mid(std::max<qsizetype>(0, sim.size() - 15)).join("\n")));
        }
        QVERIFY(QTest::qWaitFor([&] { return orderOnServer(session, ready).isEmpty(); }, 10'000));

        // The cooking ticket: the bump key asks first, naming what still cooks.
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY2(session.waitForView(QStringLiteral("kds-expo-handover-question"), 5'000), qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("roles-expo-ask-light-en")).isEmpty());
        // "Cancel": Escape, or a tap beside the question.
        QVERIFY(session.key(QStringLiteral("Escape")));
        if (!session.waitForViewGone(QStringLiteral("kds-expo-handover-question"), 2'000))
            QVERIFY(session.tapAt(QPoint(20, 20)));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-expo-handover-question")));
        QVERIFY(session.view(QStringLiteral("kds-ticket-") + cooking).has_value());
        QVERIFY(!orderOnServer(session, cooking).isEmpty());
    }

    void customer()
    {
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        const QJsonObject created = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"items", QJsonArray{item("p-plov"), item("p-caesar")}}}).toObject();
        const QString orderId = created.value("id").toString();
        const QString number = created.value("orderNumber").toVariant().toString();
        QVERIFY(!orderId.isEmpty() && !number.isEmpty());
        session.setPreferences(rolePreferences(session, "customer", "light", "en"));

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-customer-preparing-") + number, 20'000),
                 qPrintable(session.kdsOutput()));
        // The kitchen makes it ready: it moves to Ready.
        QVERIFY(cookAll(session, orderId));
        QVERIFY2(session.waitForView(QStringLiteral("kds-customer-ready-") + number, 10'000), qPrintable(session.kdsOutput()));
        QVERIFY(!session.view(QStringLiteral("kds-customer-preparing-") + number).has_value());
        // Served at the pass: it leaves the board.
        QVERIFY(session.simulatorAdmin("PATCH", "/api/v1/kds/orders/" + orderId + "/served").isObject()
                || orderOnServer(session, orderId).isEmpty());
        QVERIFY2(session.waitForViewGone(QStringLiteral("kds-customer-ready-") + number, 10'000),
                 qPrintable(session.kdsOutput()));

        // A tap on a corner is nothing; 3 s on it asks for a PIN, and a
        // cook's PIN opens the settings.
        QVERIFY(session.tap(QStringLiteral("kds-customer-corner-br")));
        QVERIFY(!session.waitForView(QStringLiteral("kds-customer-pin-dots"), 1'000));
        QVERIFY2(session.longPress(QStringLiteral("kds-customer-corner-br"), QStringLiteral("kds-customer-pin-dots"), 6'000),
                 qPrintable(session.lastError()));
        for (const char digit : {'1', '2', '3', '4'})
            QVERIFY(session.tap(QStringLiteral("kds-customer-pin-key-") + QLatin1Char(digit)));
        QVERIFY(session.tap(QStringLiteral("kds-customer-pin-key-ok")));
        QVERIFY2(session.waitForView(QStringLiteral("kds-settings-box"), 10'000), qPrintable(session.kdsOutput()));
    }

    void customerRestartKeepsRole()
    {
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        session.setPreferences(rolePreferences(session, "customer", "light", "en"));
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-customer-board"), 20'000), qPrintable(session.kdsOutput()));
        session.stopKds();
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-customer-board"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY(!session.view(QStringLiteral("kdsHomeDashboard")).has_value());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        for (const char *role : {"expo", "customer"})
            for (const char *theme : {"light", "dark"})
                for (const char *language : {"uz", "ru", "en"})
                    QTest::addRow("%s-%s-%s", role, theme, language) << role << theme << language;
    }
    void screenshots()
    {
        QFETCH(QString, role);
        QFETCH(QString, theme);
        QFETCH(QString, language);
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        // A counter at lunch: some orders ready, some still cooking.
        const QList<QJsonArray> orders{{item("p-plov"), item("p-caesar")}, {item("p-lagman", 2)},
                                       {item("p-manti", 3), item("p-borscht")}, {item("p-shurpa")},
                                       {item("p-chuchvara"), item("p-caesar")}};
        QStringList ids;
        for (const QJsonArray &items : orders)
            ids << session.simulatorAdmin("POST", "/sim/orders", QJsonObject{{"orderType", "TAKEAWAY"}, {"items", items}})
                       .toObject().value("id").toString();
        QVERIFY(cookAll(session, ids.at(1)));
        QVERIFY(cookAll(session, ids.at(3)));
        session.setPreferences(rolePreferences(session, role, theme, language));
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        const QString shown = role == QLatin1String("expo") ? QStringLiteral("kds-expo-ready-mark")
                                                            : QStringLiteral("kds-customer-column-ready");
        QVERIFY2(session.waitForView(shown, 20'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForStillScreen());
        QVERIFY(!session.screenshot(QStringLiteral("roles-%1-%2-%3").arg(role, theme, language)).isEmpty());
    }
};

QTEST_MAIN(TstE2eRoles)
#include "tst_e2e_roles.moc"
