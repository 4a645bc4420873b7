/*
 * Lets QML tests drive the settings dialog and see what it leaves behind: the saved station
 * groups, the requests in the simulator's log and the window mode. The setup object prepares the
 * fixture before an engine exists, then hands it to each engine as "fixture". The simulator has a
 * fake clock of its own, apart from the application's timers, so a test can hold an answer back
 * and study the dialog in the meantime.
 */
#include "FakeScheduler.h"
#include "FakeWindowManager.h"
#include "QmlTestEnvironment.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <QQmlContext>
#include <QUrl>
#include <QUrlQuery>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

// What the settings dialog's Qt Quick tests work on: the simulator on
// 127.0.0.1 with its own fake clock (so its answers can be held back), a
// stored server, station "hot" applied, and a window manager that records.
class SettingsFixture : public QObject {
    Q_OBJECT
public:
    // Answers of the simulator wait until releaseAnswers().
    Q_INVOKABLE void holdAnswers() { m_sim->setResponseDelay(60'000); }
    // The delay goes to zero first, so that requests arriving from now on are not held. The clock
    // then moves by the full 60,000 ms of holdAnswers(): an answer held at fake time 0 is due at
    // 60,000 and goes out.
    Q_INVOKABLE void releaseAnswers()
    {
        m_sim->setResponseDelay(0);
        m_simClock.advance(60'000);
    }
    // Reads the preference store afresh, so it shows what was saved and not what is merely ticked
    // in the dialog.
    Q_INVOKABLE QStringList storedGroups() const
    {
        return ConnectionConfig(*m_store).selectedKdsGroupIds();
    }
    Q_INVOKABLE void resetGroups(const QStringList &ids)
    {
        TestSupport::waitFor(ConnectionConfig(*m_store).saveGroups(ids));
    }
    // Whether the store asked the server for the feed of exactly these stations.
    Q_INVOKABLE bool feedRequested(const QString &groupIds) const
    {
        // Searches the whole log, so an earlier request for the same stations counts too. The
        // parameter is percent-decoded and then compared as one string: the same stations in
        // another order do not match.
        for (const SimRequestRecord &r : m_sim->requestLog())
            if (r.target.startsWith(QLatin1String("/api/v1/kds/orders?"))
                && QUrlQuery(QUrl(r.target).query()).queryItemValue(QStringLiteral("groupId"), QUrl::FullyDecoded)
                       == groupIds)
                return true;
        return false;
    }
    Q_INVOKABLE bool fullscreen() const { return m_container->read(kdsWindowModeProvider)->isFullscreen(); }
    Q_INVOKABLE void board() const { (void)m_container->read(kdsNotifierProvider); }

    bool setUp(AppContainer &container, PreferenceStore &store)
    {
        m_container = &container;
        m_store = &store;
        // The override is in place before an engine is attached, so views find the recording
        // window manager from their first read. It stays a member of this fixture.
        container.overrideWith(windowManagerProvider, borrowHolder<WindowManager>(m_windows));
        PosSimulatorOptions options;
        m_sim = std::make_unique<PosSimulator>(options, m_simClock);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        TestSupport::waitFor(ConnectionConfig(store).save(m_sim->baseUrl(), std::nullopt));
        TestSupport::waitFor(ConnectionConfig(store).saveGroups({"hot"}));
        TestSupport::waitFor(SessionStorage(store).markLoggedIn("e-1", "Aziz", "kitchen"));
        return true;
    }

private:
    // Declared before the simulator, and so destroyed after it, because the simulator is built on
    // this clock.
    FakeScheduler m_simClock;
    FakeWindowManager m_windows;
    std::unique_ptr<PosSimulator> m_sim;
    AppContainer *m_container = nullptr;
    PreferenceStore *m_store = nullptr;
};

class SettingsTestSetup : public QmlTestEnvironment {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        if (!m_fixture.setUp(container(), store()))
            qFatal("the settings test fixture could not be set up");
    }
    // Hides the base class's slot of the same name, which must still be called for the container
    // to reach the engine.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestEnvironment::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    SettingsFixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(KDS_QML_TEST_NAME, SettingsTestSetup)

#include "settings_test_main.moc"
