#pragma once

#include "PosSimulator.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A signed-in cook's screen bound to every station of a simulator on
// 127.0.0.1, on fake time: what the board's store tests start from. The
// tests build their store from m_container.
class BoardOnSimulator : public QObject {
protected:
    void setUpKitchen()
    {
        m_clock = std::make_unique<FakeScheduler>(QDateTime::currentDateTime());
        m_sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, *m_clock);
        QVERIFY(m_sim->start());
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = PreferenceStore::open(m_dir->filePath("p.json"));
        ConnectionConfig config(*m_store);
        (void)config.save(m_sim->baseUrl(), QStringLiteral("branch-1"));
        (void)config.saveGroups({QStringLiteral("hot"), QStringLiteral("cold"), QStringLiteral("grill"),
                                 QStringLiteral("bar")});
        SessionStorage(*m_store).markLoggedIn(QStringLiteral("cook-1"), QStringLiteral("Aziz"), QStringLiteral("cook"));
        m_container = std::make_unique<AppContainer>();
        m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
        m_container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(*m_clock));
    }

    // After the test's own objects of the container are gone.
    void tearDownKitchen()
    {
        m_container.reset();
        m_store.reset();
        m_dir.reset();
        m_sim.reset();
        m_clock.reset();
    }

    std::unique_ptr<FakeScheduler> m_clock;
    std::unique_ptr<PosSimulator> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<AppContainer> m_container;
};
