#pragma once

#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// One entry screen's world: a preference store in a temporary folder, a
// container over it on fake time, and the POS simulator on 127.0.0.1 whose
// answers wait on the same fake clock.
struct EntryFixture {
    QTemporaryDir dir;
    FakeScheduler clock;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<PosSimulator> sim;
    QStringList invalidated;

    // storePath: relative to the folder; a path under a regular file makes
    // every write fail.
    bool setUp(const QJsonArray *groups = nullptr, const QString &storePath = QStringLiteral("prefs.json"))
    {
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        store = PreferenceStore::open(dir.filePath(storePath));
        // The language holder restores this when the screen first reads it.
        (void)store->setString(QStringLiteral("locale"), QStringLiteral("en"));
        container = std::make_unique<AppContainer>();
        container->overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        QObject::connect(container.get(), &AppContainer::invalidated,
                         [this](const QString &name) { invalidated << name; });
        PosSimulatorOptions options;
        if (groups) {
            QFile builtIn(QStringLiteral(":/pos-sim/kitchen.json"));
            if (!builtIn.open(QIODevice::ReadOnly))
                return false;
            QJsonObject kitchen = QJsonDocument::fromJson(builtIn.readAll()).object();
            kitchen.insert(QStringLiteral("groups"), *groups);
            kitchen.insert(QStringLiteral("orders"), QJsonArray());
            QFile fixture(dir.filePath(QStringLiteral("kitchen.json")));
            if (!fixture.open(QIODevice::WriteOnly))
                return false;
            fixture.write(QJsonDocument(kitchen).toJson());
            options.fixturePath = fixture.fileName();
        }
        sim = std::make_unique<PosSimulator>(options, clock);
        QString error;
        if (!sim->start(&error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        return true;
    }

    // A stored server (and, when given, a signed-in cook), as the gate would see it.
    void storeServer(bool signedIn = false)
    {
        TestSupport::waitFor(ConnectionConfig(*store).save(sim->baseUrl(), std::nullopt));
        if (signedIn)
            TestSupport::waitFor(SessionStorage(*store).markLoggedIn(QStringLiteral("e-1"), QStringLiteral("Aziz"),
                                                                    QStringLiteral("kitchen")));
    }

    bool wasInvalidated(const char *provider) const { return invalidated.contains(QLatin1String(provider)); }
};
