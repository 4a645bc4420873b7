#include "CommandLine.h"
#include "ServerFollower.h"
#include "SlicedIncubation.h"
#include "FrameTimingProbe.h"
#include "RendererChoice.h"
#include "StartupTrace.h"
#include "InputRules.h"
#include "ViewProbe.h"

#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceFileLock.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/window/KdsWindowMode.h"
#include "features/preferences/window/QtWindowManager.h"
#include "features/preferences/window/WindowScreenMemory.h"
#include "KdsIcons.h"
#include "AppTheme.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

int main(int argc, char *argv[])
{
    StartupTrace::mark("main");
    const CommandLine commandLine =
        CommandLine::parse(CommandLine::argumentsOf(argc, argv), PreferenceStore::defaultFilePath());
    if (commandLine.action() == CommandLine::Action::Report) {
        // Qt SQL finds its driver through an application object; no window,
        // no lock: the report reads beside a running display.
        QCoreApplication reportApp(argc, argv);
        return commandLine.answerOnTerminal().value_or(0);
    }
    if (const std::optional<int> exitCode = commandLine.answerOnTerminal())
        return *exitCode;
    // Before the file is read and before any window: a second copy leaves
    // both the file and the screen to the first. Released last, after the
    // store's final write.
    PreferenceFileLock preferenceLock(commandLine.configPath());
    {
        QTextStream err(stderr);
        if (const std::optional<int> exitCode = commandLine.claimPreferences(preferenceLock, err))
            return *exitCode;
    }

    // Without TZ the C library re-reads the zone file for every local time it
    // converts, which dominates reading a large feed; this keeps the system zone.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tarlon-kds"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KDS_APP_VERSION));
    // Lets the desktop match the window to the installed launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarlon-kds"));
    InputRules::apply();
    StartupTrace::mark("application object");

    Log::install();
    StartupTrace::flush();
    qCInfo(lcApp).noquote() << "KDS" << KDS_APP_VERSION << "starting";

    const QString storePath = commandLine.configPath();
    if (!preferenceLock.isTaken())
        qCWarning(lcStorage).noquote() << "preference file not locked (" + preferenceLock.problem()
                                              + "); a second display on it would not be stopped";
    const std::unique_ptr<PreferenceStore> store = PreferenceStore::open(storePath);
    qCInfo(lcApp).noquote() << "preferences loaded from" << storePath;
    StartupTrace::mark("preference file");
    // Before the first window exists.
    RendererChoice::chooseAndApply(*store);

    AppContainer container;
    container.overrideWith(preferenceStoreProvider, borrowHolder(*store));

    // The stored window mode applies before the first frame: its boot steps
    // wait for the root window and run as soon as it exists.
    const std::shared_ptr<KdsWindowMode> windowMode = container.read(kdsWindowModeProvider);
    const QFuture<void> windowReady = windowMode->init(*store);
    while (!windowReady.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    StartupTrace::mark("window mode");

    QGuiApplication::setFont(QFont(AppTheme::defaultFontFamily()));
    bool iconsLoaded = false;
    KdsIcons::ensureLoaded(&iconsLoaded);
    if (!iconsLoaded)
        qCWarning(lcApp) << "icon font not found in the system font folder";
    StartupTrace::mark("fonts");

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    SlicedIncubation incubation; // outlives the engine, which lets go of it
    QQmlApplicationEngine engine;
    engine.setIncubationController(&incubation);
    AppContainer::attach(&engine, &container);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    StartupTrace::mark("QML engine");
    engine.load(QUrl(QStringLiteral("qrc:/Kds/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    StartupTrace::mark("QML modules and the home screen");

    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    FrameTimingProbe frameTiming(window);
    WindowScreenMemory screenMemory(*store);
    screenMemory.attach(window);
    if (auto *qtWindows = dynamic_cast<QtWindowManager *>(container.read(windowManagerProvider).get()))
        qtWindows->attach(window);
    // A window manager that failed at start-up still leaves a usable window.
    if (window && !window->isVisible())
        window->showMaximized();
    ViewProbe probe(window);
    ServerFollower follower(container);
    qCInfo(lcApp) << "root view shown";
    StartupTrace::mark("window shown");

    return QGuiApplication::exec();
}
