/*
 * Runs the window mode against a recording fake window and a real preference file, and checks the
 * window calls, the published full-screen value and the log lines. A message handler gathers log
 * lines in a global list, which init() clears before each test function and data row, along with
 * the preference file. Tests share one store; those that play a restart close it and open the same
 * file again.
 */
#include "FakeWindowManager.h"
#include "TestSupport.h"

#include "core/logging/Log.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Global because Qt's message handler is a plain function and cannot carry a test object with it.
QStringList g_lines;

// Lines are kept in the form the log gives them, such as "[INFO] kds.window_mode: kds
// fullscreen=true", so tests can compare whole lines. Debug messages are left out.
void recordLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg)
        g_lines << Log::formatLine(type, context.category, message);
}

QStringList windowModeLines()
{
    return g_lines.filter(QStringLiteral("kds.window_mode"));
}

} // namespace

class TstSettingsWindowMode : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;

    // The old store is closed before the same file is opened again, so two stores never hold it at
    // once. A window mode built on the old store must be gone by then, which is why the restart
    // test uses inner scopes.
    std::unique_ptr<PreferenceStore> reopen()
    {
        m_store.reset();
        return PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs.json")));
    }

    // A failed QVERIFY returns from this helper, not from the test that called it. The failure is
    // recorded, but the test goes on to its next line.
    static void settle(const QFuture<void> &f) { QVERIFY(TestSupport::waitFor(f)); }

private Q_SLOTS:
    void initTestCase() { qInstallMessageHandler(recordLine); }

    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        m_store = reopen();
        g_lines.clear();
    }

    void sequences()
    {
        // The expected lists stand in extra parentheses because the preprocessor would take the
        // commas inside the braces as separate macro arguments.
        QCOMPARE(desktopBootSequence(true),
                 (QList{WindowBootAction::setFullScreen, WindowBootAction::show, WindowBootAction::focus}));
        QCOMPARE(desktopBootSequence(false),
                 (QList{WindowBootAction::maximize, WindowBootAction::show, WindowBootAction::focus}));
        QCOMPARE(desktopFullscreenApplySequence(true),
                 (QList{FullscreenApplyAction::setFullScreen, FullscreenApplyAction::resyncPointerSurface}));
        QCOMPARE(desktopFullscreenApplySequence(false),
                 (QList{FullscreenApplyAction::setFullScreen, FullscreenApplyAction::restoreWindowedSize,
                        FullscreenApplyAction::center, FullscreenApplyAction::show}));
    }

    void startUp_data()
    {
        // The empty optional means nothing was ever stored, which must start the window exactly as
        // a stored false does.
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("value");
        const QStringList head{QStringLiteral("prepare"), QStringLiteral("runWhenReadyToShow")};
        QTest::newRow("first start") << std::optional<bool>() << head + QStringList{"maximize", "show", "focus"} << false;
        QTest::newRow("stored false") << std::optional<bool>(false) << head + QStringList{"maximize", "show", "focus"}
                                      << false;
        QTest::newRow("stored true") << std::optional<bool>(true)
                                     << head + QStringList{"setFullScreen true", "show", "focus"} << true;
    }

    void startUp()
    {
        QFETCH(std::optional<bool>, stored);
        QFETCH(QStringList, calls);
        QFETCH(bool, value);
        if (stored)
            settle(m_store->setBool(KdsWindowMode::kFullscreenKey, *stored));
        FakeWindowManager wm;
        KdsWindowMode mode(wm, *m_store);
        // The constructor does not publish the stored value: even in the row that stored true this
        // is false until init() has run.
        QCOMPARE(mode.isFullscreen(), false);
        settle(mode.init(*m_store));
        QCOMPARE(wm.calls, calls);
        QCOMPARE(mode.isFullscreen(), value);
        // A normal start writes no line in this category, whereas a later switch logs the new
        // value.
        QVERIFY(windowModeLines().isEmpty());
    }

    void bootStepsWaitForTheWindow()
    {
        settle(m_store->setBool(KdsWindowMode::kFullscreenKey, true));
        FakeWindowManager wm;
        wm.windowReady = false;
        KdsWindowMode mode(wm, *m_store);
        settle(mode.init(*m_store));
        // init() finishes and publishes full screen although the boot steps are still parked in
        // the fake, so the published value does not wait for the window.
        QCOMPARE(mode.isFullscreen(), true);
        QCOMPARE(wm.calls, (QStringList{"prepare", "runWhenReadyToShow"}));
        settle(wm.pendingBoot());
        // Skips the two calls already checked, prepare and runWhenReadyToShow, and leaves what the
        // parked steps did.
        QCOMPARE(wm.calls.mid(2), (QStringList{"setFullScreen true", "show", "focus"}));
    }

    void switching_data()
    {
        QTest::addColumn<bool>("windowFullScreen");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        // The window is full screen while a new mode still publishes false. No call and no log
        // line is expected, yet the published value must come to match the window.
        QTest::newRow("already full screen") << true << true << QStringList() << QStringList();
        QTest::newRow("already windowed") << false << false << QStringList() << QStringList();
        // After entering, the size is read and set 2 pixels smaller each way, then set back:
        // 1920x1080 becomes 1918x1078 and then 1920x1080. This is the resyncPointerSurface step of
        // the apply sequence.
        QTest::newRow("enter")
            << false << true
            << QStringList{"setFullScreen true", "size", "setSize 1918x1078", "setSize 1920x1080"}
            << QStringList{"[INFO] kds.window_mode: kds fullscreen=true"};
        // The window gets a fixed 1280x800 before it is centred and shown. The maximize at the end
        // has no entry of its own in desktopFullscreenApplySequence(false), but is still expected
        // as a call.
        QTest::newRow("leave")
            << true << false
            << QStringList{"setFullScreen false", "setSize 1280x800", "center", "show", "maximize"}
            << QStringList{"[INFO] kds.window_mode: kds fullscreen=false"};
    }

    void switching()
    {
        QFETCH(bool, windowFullScreen);
        QFETCH(bool, enabled);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        FakeWindowManager wm;
        wm.fullScreen = windowFullScreen;
        KdsWindowMode mode(wm, *m_store);
        settle(mode.setFullscreen(enabled));
        QCOMPARE(wm.calls, calls);
        QCOMPARE(mode.isFullscreen(), enabled);
        QCOMPARE(windowModeLines(), lines);
    }

    // The switch first asks the window for its state. When that question fails, the last published
    // value decides whether there is anything to do.
    void aFailedQueryFallsBackToThePublishedValue()
    {
        FakeWindowManager wm;
        wm.fullScreen = true;
        wm.failQuery = true;
        KdsWindowMode mode(wm, *m_store);
        // Published false: the switch to true runs its steps.
        settle(mode.setFullscreen(true));
        QCOMPARE(wm.calls.first(), QStringLiteral("setFullScreen true"));
        QVERIFY(mode.isFullscreen());
        wm.calls.clear();
        // Published is now true and the query still fails, so asking for true again is taken as
        // already done and makes no call.
        settle(mode.setFullscreen(true));
        QVERIFY(wm.calls.isEmpty());
    }

    void aWindowManagerThatFailsEverything()
    {
        settle(m_store->setBool(KdsWindowMode::kFullscreenKey, true));
        FakeWindowManager wm;
        wm.failAll = true;
        KdsWindowMode mode(wm, *m_store);
        settle(mode.init(*m_store));
        QCOMPARE(mode.isFullscreen(), false);
        // One warning for the whole start: the failure of prepare ends the sequence, so the later
        // steps add no lines. The stored true is not published, because the window never got
        // there.
        QCOMPARE(windowModeLines(),
                 QStringList{"[WARNING] kds.window_mode: window mode init xato: prepare refused"});
        g_lines.clear();
        settle(mode.setFullscreen(true));
        QCOMPARE(mode.isFullscreen(), false);
        // The failed state query adds no line of its own; the one warning comes from the
        // setFullScreen call that was refused.
        QCOMPARE(windowModeLines(),
                 QStringList{"[WARNING] kds.window_mode: setFullScreen xato: setFullScreen true refused"});
    }

    void aStepFailingHalfwayKeepsTheOldValue()
    {
        FakeWindowManager wm;
        KdsWindowMode mode(wm, *m_store);
        // The size read fails after full screen was already entered.
        wm.windowSize = QSize(100, 100);
        settle(mode.setFullscreen(true));
        QVERIFY(mode.isFullscreen());
        // From here on everything is refused, the state query included. The published true then
        // stands in for the query, so the switch to false is attempted, fails and leaves the value
        // at true.
        wm.failAll = true;
        g_lines.clear();
        settle(mode.setFullscreen(false));
        QVERIFY(mode.isFullscreen());
        QCOMPARE(windowModeLines().size(), 1);
        QVERIFY(windowModeLines().first().startsWith("[WARNING] kds.window_mode: setFullScreen xato: "));
    }

    // Plays three starts on one file. The first switches without persist() and the second finds
    // false; the second switches and persists, and the third comes up in full screen.
    void aSwitchIsRememberedOnlyAfterPersist()
    {
        {
            FakeWindowManager wm;
            KdsWindowMode mode(wm, *m_store);
            settle(mode.init(*m_store));
            settle(mode.setFullscreen(true));
        }
        m_store = reopen();
        {
            FakeWindowManager wm;
            KdsWindowMode mode(wm, *m_store);
            settle(mode.init(*m_store));
            QCOMPARE(mode.isFullscreen(), false);
            settle(mode.setFullscreen(true));
            settle(mode.persist());
        }
        m_store = reopen();
        FakeWindowManager wm;
        KdsWindowMode mode(wm, *m_store);
        settle(mode.init(*m_store));
        QCOMPARE(mode.isFullscreen(), true);
        // Position 2 is the first boot step after prepare and runWhenReadyToShow. It shows that
        // the remembered value reached the window and not just the published state.
        QCOMPARE(wm.calls.mid(2, 1), QStringList{"setFullScreen true"});
    }

    void aFailedWriteIsLoggedNotThrown()
    {
        // The store's folder is a regular file, so nothing can be written.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto store = PreferenceStore::open(m_dir.filePath(QStringLiteral("blocker/prefs.json")));
        FakeWindowManager wm;
        KdsWindowMode mode(wm, *store);
        g_lines.clear();
        QFuture<void> done = mode.persist();
        settle(done);
        bool threw = false;
        try {
            // On a failed future this call rethrows the stored exception, so it tells a handled
            // write error from one passed on. The future has already finished, so it does not
            // block.
            done.waitForFinished();
        } catch (...) {
            threw = true;
        }
        QVERIFY(!threw);
        QCOMPARE(windowModeLines().size(), 1);
        QVERIFY(windowModeLines().first().startsWith("[WARNING] kds.window_mode: fullscreen saqlanmadi: "));
    }
};

QTEST_GUILESS_MAIN(TstSettingsWindowMode)
#include "tst_settings_window_mode.moc"
