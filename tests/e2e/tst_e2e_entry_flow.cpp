// The whole entry flow with the real binary in a real window: an empty
// preference file, the server typed by hand (no DNS-SD daemon in the test
// machine), a wrong PIN, sign-in (by a shared PIN through the picker, or by
// an own PIN), two stations, the home screen. Screenshots in light and dark.
#include "E2eSession.h"

#include <QJsonObject>
#include <QTest>

class TstE2eEntryFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryFlow_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("pin");
        QTest::newRow("light, shared PIN") << "light" << "5678";
        QTest::newRow("dark, own PIN") << "dark" << "1234";
    }

    void entryFlow()
    {
        QFETCH(QString, theme);
        QFETCH(QString, pin);
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1280, 800}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        if (theme == QLatin1String("dark"))
            session.setPreferences({{"theme_mode", 2}, {"kds.theme.lightDefault.migrated", true}, {"locale", "en"}});
        else
            session.setPreferences({{"locale", "en"}});
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        auto shot = [&](const QString &name) {
            QVERIFY(!session.screenshot(QStringLiteral("entry-%1-%2").arg(name, theme)).isEmpty());
        };

        // Setup: nothing is found, the address is typed by hand.
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen setup")), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-entry-setup-notfound"), 20'000), qPrintable(session.kdsOutput()));
        shot(QStringLiteral("setup-notfound"));
        QVERIFY2(session.tap(QStringLiteral("kds-entry-setup-enter-manual")), qPrintable(session.lastError()));
        // The manual form lays out after the switch; under load a tap can come
        // before it and the typing is lost, so the entry is tried again.
        bool saved = false;
        for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
            QVERIFY(session.waitForStillScreen());
            QVERIFY2(session.tap(QStringLiteral("kds-entry-setup-url-input")), qPrintable(session.lastError()));
            QVERIFY(session.key(QStringLiteral("ctrl+a")));
            QVERIFY(session.typeText(session.simulatorUrl()));
            if (attempt == 0)
                shot(QStringLiteral("setup-manual"));
            QVERIFY2(session.tap(QStringLiteral("kds-entry-setup-save")), qPrintable(session.lastError()));
            saved = session.waitForLine(QStringLiteral("kds.app: screen login"), 8'000);
        }

        // PIN: a wrong one first, typed on the keypad.
        QVERIFY2(saved, qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-entry-pin-keypad")));
        shot(QStringLiteral("login"));
        for (const char *digit : {"0", "0", "0", "0"})
            QVERIFY2(session.tap(QStringLiteral("kds-entry-pin-key-") + QLatin1String(digit)), qPrintable(session.lastError()));
        QVERIFY(session.waitForView(QStringLiteral("kds-entry-pin-message")));
        shot(QStringLiteral("login-wrong"));

        // Then the real one on the hardware keyboard.
        QVERIFY(session.typeText(pin));
        if (pin == QLatin1String("5678")) {
            QVERIFY(session.waitForView(QStringLiteral("kds-entry-pin-candidate-e-3")));
            shot(QStringLiteral("login-picker"));
            QVERIFY2(session.tap(QStringLiteral("kds-entry-pin-candidate-e-3")), qPrintable(session.lastError()));
        }

        // Stations: two ticked, then Confirm.
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen groups")), qPrintable(session.kdsOutput()));
        QVERIFY(session.waitForView(QStringLiteral("kds-entry-groups-list")));
        shot(QStringLiteral("groups"));
        QVERIFY2(session.tap(QStringLiteral("kds-entry-groups-tile-hot")), qPrintable(session.lastError()));
        QVERIFY2(session.tap(QStringLiteral("kds-entry-groups-tile-grill")), qPrintable(session.lastError()));
        shot(QStringLiteral("groups-ticked"));
        QVERIFY2(session.tap(QStringLiteral("kds-entry-groups-confirm")), qPrintable(session.lastError()));
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen home")), qPrintable(session.kdsOutput()));
        shot(QStringLiteral("home"));
    }
};

QTEST_GUILESS_MAIN(TstE2eEntryFlow)
#include "tst_e2e_entry_flow.moc"
