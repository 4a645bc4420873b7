// The settings dialog of the real binary in a real window against the
// simulator: live language and theme behind the dialog and Cancel, every tab
// in every language and theme without a cut label, a station added and
// applied, full screen applied and kept over a restart.
#include "E2eSession.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Both the size of the display the tests start and the size the home screen must fill in the full
// screen test, so the two can't drift apart.
const QSize kScreen{1280, 800};

// The lightness of the screen at a point, 0 to 255.
int lightnessAt(const QString &screenshot, QPoint point)
{
    const QImage image(screenshot);
    // An image that can't be loaded gives -1, which no real pixel can have.
    return image.isNull() ? -1 : image.pixelColor(point).lightness();
}

// Cuts one rectangle out of a screenshot, in plain 32-bit RGB so that two cuts compare channel by
// channel. A screenshot that can't be loaded stays a null image, which changedShare() counts as
// wholly changed.
QImage regionOf(const QString &screenshot, const QRect &rect)
{
    return QImage(screenshot).copy(rect).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that clearly differ: text drawn again may differ in
// its anti-aliasing by a few levels, a changed label by far more.
double changedShare(const QImage &a, const QImage &b)
{
    // Images of different sizes can't be compared pixel by pixel and count as fully changed. Once
    // the sizes match, a null a means a null b too, so one check covers both and keeps the
    // division below away from zero.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qsizetype changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The channel that differs most decides. Grey 30,30,30 against 90,94,95 differs by 60,
            // 64 and 65: the 65 counts the pixel as changed, while 64 alone would not.
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 64)
                ++changed;
        }
    return double(changed) / double(a.width() * a.height());
}

// Texts of the dialog the probe saw cut short.
QStringList cutDialogTexts(const E2eSession &session)
{
    QStringList cut;
    // The probe reports the whole window, so texts of the board behind the dialog are left out by
    // their key's prefix.
    for (const QString &entry : session.cutTexts())
        if (entry.startsWith(QLatin1String("kds-settings")))
            cut << entry;
    return cut;
}

} // namespace

// Qt Test runs the private slots in the order they stand, with init() before each one. The two
// helpers sit outside the slots section, or they would be taken for tests. Each test builds its
// own E2eSession, with its own start of the display, the simulator and the binary.
class TstE2eSettings : public QObject {
    Q_OBJECT
private:
    // Simulator and display up, signed in on these stations, the board shown.
    bool openBoard(E2eSession &session, const QJsonArray &groups, const QString &locale = QStringLiteral("uz"))
    {
        if (!session.startDisplay(kScreen) || !session.startSimulator())
            return false;
        // The preferences are written before the binary starts, so that its first screen is
        // already the home screen, signed in and in the given language.
        QJsonObject prefs = session.signedInCook(groups);
        prefs.insert("locale", locale);
        session.setPreferences(prefs);
        if (!session.startKds() || !session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000))
            return false;
        // The board is reached from the home screen. Waiting until it stands still matters to
        // callers that read a view's rectangle or compare screenshots right after.
        return session.tap(QStringLiteral("kds-home-orders-fab")) && session.waitForView(QStringLiteral("kds-nav-settings"))
            && session.waitForStillScreen();
    }

    // On a loaded machine the first tap may land while the board still
    // slides in, when the page takes no input; a tap that opened nothing is
    // tried again.
    bool openSettings(E2eSession &session, const QString &opener)
    {
        // Each attempt waits up to 4 s for the tab bar, so a dialog that never opens costs about
        // 12 s. A tap that itself fails ends the attempts at once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!session.tap(opener))
                return false;
            if (session.waitForView(QStringLiteral("kds-settings-tabbar"), 4'000))
                return session.waitForStillScreen();
        }
        qWarning().noquote() << "the settings did not open from" << opener;
        return false;
    }

private Q_SLOTS:
    void init()
    {
        // A skip in init() also keeps the test function from running, so the tests need no check
        // of their own.
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
    }

    void languageAndThemeChangeBehindTheDialogAndCancelPutsThemBack()
    {
        E2eSession session;
        QVERIFY2(openBoard(session, {"hot"}), qPrintable(session.lastError() + session.kdsOutput()));
        // The board's canvas left of the dialog, and its orders cell under it.
        const QPoint canvas(40, 400);
        // Read once, before anything changes, so that the same pixels are compared in all three
        // screenshots.
        const QRect ordersCell = *session.view(QStringLiteral("kds-nav-orders"));
        const QString before = session.screenshot(QStringLiteral("settings-e2e-board-before"));
        QVERIFY(!before.isEmpty());

        QVERIFY2(openSettings(session, QStringLiteral("kds-nav-settings")), qPrintable(session.lastError()));
        // The reference is taken with the dialog already open: whatever the dialog lays over the
        // board is then in both readings, and the theme makes the difference.
        const int lightBehind = lightnessAt(session.screenshot(QStringLiteral("settings-e2e-open")), canvas);
        QVERIFY(session.tap(QStringLiteral("kds-settings-tab-appearance")));
        QVERIFY(session.tap(QStringLiteral("kds-settings-lang-ru")));
        // Longer Russian texts reflow the dialog: tap once it has settled.
        QVERIFY(session.waitForStillScreen());
        QVERIFY(session.tap(QStringLiteral("kds-settings-theme-dark")));
        // The language is stored as soon as it is chosen, before Apply. Cancel therefore has to
        // write the old one back, which is checked below.
        QVERIFY(QTest::qWaitFor([&] { return session.preferences().value("locale").toString() == "ru"; }, 10'000));
        const QString changed = session.screenshot(QStringLiteral("settings-e2e-ru-dark-behind"));
        // The drop must be more than 20 levels: from 100 behind the open dialog, 80 still fails
        // and 79 passes.
        QVERIFY2(lightnessAt(changed, canvas) < lightBehind - 20,
                 qPrintable(QStringLiteral("the board behind stayed light: %1 then %2")
                                .arg(lightBehind).arg(lightnessAt(changed, canvas))));
        // In a cell of 100 x 50 pixels, 5000 in all, more than 100 must differ here. After Cancel
        // fewer than 10 may, which leaves room for a little redrawing noise but not for another
        // label.
        QVERIFY2(changedShare(regionOf(changed, ordersCell), regionOf(before, ordersCell)) > 0.02,
                 "the board's labels did not change");

        QVERIFY(session.tap(QStringLiteral("kds-settings-cancel")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-tabbar")));
        // Both values must be back in the same reading of the preferences; theme_mode 1 is the
        // light theme.
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonObject prefs = session.preferences();
            return prefs.value("locale").toString() == "uz" && prefs.value("theme_mode").toInt() == 1;
        }, 10'000));
        const QString after = session.screenshot(QStringLiteral("settings-e2e-board-after-cancel"));
        QCOMPARE(lightnessAt(after, canvas), lightnessAt(before, canvas));
        QVERIFY2(changedShare(regionOf(after, ordersCell), regionOf(before, ordersCell)) < 0.002,
                 "the board's labels did not come back");
    }

    // Every tab in every language and theme at 1280 x 800 and scale Auto: a
    // screenshot each, and no text of the dialog cut short.
    void everyTabInEveryLanguageAndTheme()
    {
        E2eSession session;
        QVERIFY2(openBoard(session, {"hot", "cold", "grill", "bar"}), qPrintable(session.lastError()));
        QVERIFY2(openSettings(session, QStringLiteral("kds-nav-settings")), qPrintable(session.lastError()));
        // Cut texts are gathered over all 18 combinations and checked once at the end, so one run
        // names every place, each with its screenshot's name in front.
        QStringList cut;
        for (const char *language : {"uz", "ru", "en"}) {
            QVERIFY(session.tap(QStringLiteral("kds-settings-tab-appearance")));
            QVERIFY(session.tap(QStringLiteral("kds-settings-lang-%1").arg(QLatin1String(language))));
            QVERIFY(session.waitForStillScreen());
            for (const char *theme : {"light", "dark"}) {
                QVERIFY(session.tap(QStringLiteral("kds-settings-tab-appearance")));
                QVERIFY(session.tap(QStringLiteral("kds-settings-theme-%1").arg(QLatin1String(theme))));
                for (const char *tab : {"orders", "stations", "appearance"}) {
                    QVERIFY(session.tap(QStringLiteral("kds-settings-tab-%1").arg(QLatin1String(tab))));
                    // The station tiles get a wait of their own, so the screenshot and the search
                    // for cut texts don't come before they are shown.
                    if (QLatin1String(tab) == QLatin1String("stations"))
                        QVERIFY(session.waitForView(QStringLiteral("kds-settings-station-bar")));
                    const QString name = QStringLiteral("settings-e2e-%1-%2-%3").arg(language, theme, tab);
                    QVERIFY(!session.screenshot(name).isEmpty());
                    for (const QString &text : cutDialogTexts(session))
                        cut << name + QStringLiteral(": ") + text;
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(session.tap(QStringLiteral("kds-settings-cancel")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-tabbar")));
    }

    void addedStationIsAppliedAndKeptOverARestart()
    {
        E2eSession session;
        QVERIFY2(openBoard(session, {"hot"}, QStringLiteral("en")), qPrintable(session.lastError()));
        QVERIFY2(openSettings(session, QStringLiteral("kds-nav-settings")), qPrintable(session.lastError()));
        QVERIFY(session.tap(QStringLiteral("kds-settings-tab-stations")));
        QVERIFY(session.tap(QStringLiteral("kds-settings-station-cold")));
        QVERIFY(!session.screenshot(QStringLiteral("settings-e2e-station-chosen")).isEmpty());
        // Counted before Apply, so that only requests made after it can match.
        const int from = session.simulatorLineCount();
        QVERIFY(session.tap(QStringLiteral("kds-settings-apply")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-tabbar")));
        // The comma may arrive plain or percent-encoded. The space at the end closes the address:
        // a request for hot,cold,grill would not match.
        const QString feedOfBoth = QStringLiteral("GET /api/v1/kds/orders\\?groupId=hot(,|%2C)cold ");
        QVERIFY2(session.waitForSimulatorLine(feedOfBoth, from), "no feed request carried the new station");
        QCOMPARE(session.preferences().value("tarlon_kds.group_ids").toArray(), (QJsonArray{"hot", "cold"}));

        session.stopKds();
        // Counted after the stop, so the first run's requests can't pass for those of the
        // restarted binary.
        const int restart = session.simulatorLineCount();
        QVERIFY(session.startKds());
        QVERIFY(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000));
        QVERIFY2(session.waitForSimulatorLine(feedOfBoth, restart), "the restarted display forgot the station");
        QCOMPARE(session.preferences().value("tarlon_kds.group_ids").toArray(), (QJsonArray{"hot", "cold"}));
    }

    void fullScreenIsStoredByApplyAndOpensSo()
    {
        E2eSession session;
        QVERIFY(session.startDisplay(kScreen));
        QVERIFY(session.startSimulator());
        session.setPreferences(session.signedInCook({"hot"}));
        QVERIFY(session.startKds());
        QVERIFY(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000));
        QVERIFY2(openSettings(session, QStringLiteral("kdsHomeRowSettings")), qPrintable(session.lastError()));
        QVERIFY(session.tap(QStringLiteral("kds-settings-tab-appearance")));
        QVERIFY(session.tap(QStringLiteral("kds-settings-fullscreen-on")));
        // The switch shows at once in the window, which the log line confirms before the
        // preferences are looked at.
        QVERIFY(session.waitForLine(QStringLiteral("kds\\.window_mode: kds fullscreen=true")));
        // Switched, not stored: only Apply stores it.
        QVERIFY(!session.preferences().contains("kds.window.fullscreen"));
        QVERIFY(session.tap(QStringLiteral("kds-settings-apply")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-tabbar")));
        QVERIFY(QTest::qWaitFor([&] { return session.preferences().value("kds.window.fullscreen").toBool(); }, 10'000));
        QVERIFY(session.waitForStillScreen());
        // The home screen must start at 0,0 and cover all 1280 x 800, with nothing left for a
        // frame or an offset.
        QCOMPARE(*session.view(QStringLiteral("KdsHomeScreen")), QRect(QPoint(0, 0), kScreen));
        QVERIFY(!session.screenshot(QStringLiteral("settings-e2e-fullscreen")).isEmpty());

        session.stopKds();
        QVERIFY(session.startKds());
        QVERIFY(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000));
        QVERIFY(session.waitForView(QStringLiteral("KdsHomeScreen")));
        QVERIFY(session.waitForStillScreen());
        // The settings were not touched since the restart, so this size can only come from the
        // stored value.
        QCOMPARE(*session.view(QStringLiteral("KdsHomeScreen")), QRect(QPoint(0, 0), kScreen));

        // And back: Off, applied.
        QVERIFY2(openSettings(session, QStringLiteral("kdsHomeRowSettings")), qPrintable(session.lastError()));
        QVERIFY(session.tap(QStringLiteral("kds-settings-tab-appearance")));
        QVERIFY(session.tap(QStringLiteral("kds-settings-fullscreen-off")));
        QVERIFY(session.waitForLine(QStringLiteral("kds\\.window_mode: kds fullscreen=false")));
        QVERIFY(session.tap(QStringLiteral("kds-settings-apply")));
        QVERIFY(session.waitForViewGone(QStringLiteral("kds-settings-tabbar")));
        QVERIFY(QTest::qWaitFor([&] {
            // Compared with a real false, as toBool() would also give false for a missing key. The
            // choice has to be stored, not just absent.
            return session.preferences().value("kds.window.fullscreen") == QJsonValue(false);
        }, 10'000));
    }
};

// No GUI application is needed in this process: the window belongs to the binary it starts, and
// QImage works without one.
QTEST_GUILESS_MAIN(TstE2eSettings)
#include "tst_e2e_settings.moc"
