// The display reopens on the monitor it was on. Two monitors side by side
// on Qt's offscreen platform, a real QWindow and a real preference file.
#include "TestSupport.h"

#include "core/storage/PreferenceStore.h"
#include "features/preferences/window/WindowScreenMemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// As start-up does it: placed by the memory before the first show.
bool openPlaced(QWindow &window, WindowScreenMemory &memory)
{
    memory.attach(&window);
    window.show();
    // Screen and position are compared after this returns, because a window that is not yet
    // exposed may still be changing them.
    return QTest::qWaitForWindowExposed(&window);
}

// Gives null when no monitor has that name. The tests use the result directly, which holds because
// they ask for "left" and "right", and initTestCase has checked the number of monitors.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

class TstWindowScreenMemory : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The folder is shared by all tests here, so the old file is removed first. With no screen
    // given the key stays absent, which is not the same as an empty name.
    std::unique_ptr<PreferenceStore> storeWith(const std::optional<QString> &screen)
    {
        const QString path = m_dir.filePath(QStringLiteral("prefs.json"));
        QFile::remove(path);
        auto store = PreferenceStore::open(path);
        if (screen)
            (void)TestSupport::waitFor(store->setString(WindowScreenMemory::kScreenKey, *screen));
        return store;
    }

private Q_SLOTS:
    // If the two-monitor configuration was not picked up, the other tests would say nothing about
    // placement. QTest skips them when this one fails.
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("left"));
    }

    void opensOnTheStoredMonitor_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("opensOn");
        QTest::newRow("nothing stored: where it always opened") << std::optional<QString>() << "left";
        QTest::newRow("the other monitor") << std::optional<QString>("right") << "right";
        QTest::newRow("the first monitor") << std::optional<QString>("left") << "left";
        // No monitor has this name, so the window opens on the primary one. The stored name has to
        // survive that, as the last comparison of the test checks.
        QTest::newRow("a monitor not connected now") << std::optional<QString>("HDMI-9") << "left";
    }

    void opensOnTheStoredMonitor()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, opensOn);
        auto store = storeWith(stored);
        QWindow window;
        window.resize(1280, 800);
        WindowScreenMemory memory(*store);
        QVERIFY(openPlaced(window, memory));

        QCOMPARE(window.screen()->name(), opensOn);
        // The whole window must fit, not just its corner. On "right", which is 1280 wide and
        // starts at x 1920, a 1280-wide window fits at x 1920 and nowhere else.
        QVERIFY(screenNamed(opensOn)->geometry().contains(window.geometry()));
        // Opening somewhere is no move: what was stored stays, for when
        // that monitor is back.
        QCOMPARE(store->getString(WindowScreenMemory::kScreenKey), stored);
    }

    void aMoveToAnotherMonitorIsRemembered()
    {
        auto store = storeWith(std::nullopt);
        {
            QWindow window;
            window.resize(800, 600);
            WindowScreenMemory memory(*store);
            QVERIFY(openPlaced(window, memory));

            // The corner goes to (1960, 40). At 800x600 the window then lies entirely on "right",
            // so there is no doubt about which monitor it belongs to.
            window.setGeometry(QRect(screenNamed("right")->geometry().topLeft() + QPoint(40, 40), window.size()));
            // The screen change and the store entry that follows may arrive through events, so
            // both are polled for instead of being compared once.
            QTRY_COMPARE(window.screen()->name(), QStringLiteral("right"));
            QTRY_COMPARE(store->getString(WindowScreenMemory::kScreenKey), std::optional<QString>("right"));
            // Waited for inside the scope, so that the name is in the file before the second store
            // below reads it.
            QVERIFY(TestSupport::waitFor(store->flush()));
        }
        // The next start (after a crash, say) reads it from the file.
        auto reopened = PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs.json")));
        QWindow window;
        window.resize(800, 600);
        WindowScreenMemory memory(*reopened);
        QVERIFY(openPlaced(window, memory));
        QCOMPARE(window.screen()->name(), QStringLiteral("right"));
    }
};

// Written out instead of using a QTest main macro, because the platform has to be chosen before
// the application object exists.
int main(int argc, char *argv[])
{
    // Two monitors side by side, of different sizes.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // "left" spans x 0 to 1919 and "right" starts at 1920, so they touch without overlapping.
    // "left" comes first and sits at the origin, and the tests expect it to be the primary one.
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Closing writes out buffered data, so the platform plugin finds a complete file when it reads
    // it.
    config.close();
    // Qt reads this variable while QGuiApplication is being constructed; set any later it would
    // have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QGuiApplication app(argc, argv);
    TstWindowScreenMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_screen_memory.moc"
