/*
 * Sets up a display in a given screen role for tests. start() writes a preferences file, opens it
 * as the store and builds a container whose scheduler, sound player and board notifier are
 * replaced by ones the test controls. feed() then plays the server's part by answering the board's
 * open request, and stop() takes the parts down in order. A controller attached to the container
 * has to be destroyed before stop().
 */
#pragma once

#include "BoardFixture.h"
#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/sound/SoundPlayer.h"
#include "features/preferences/KdsScreenRole.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// Records what was asked to play.
struct RecordingPlayer final : SoundPlayer {
    QList<AlertSound> alerts;
    QList<std::pair<ChimeSound, double>> chimes;
    // The volume of an alert is dropped; that of a chime is kept beside its sound.
    void play(AlertSound sound, double) override { alerts.append(sound); }
    void playChime(ChimeSound sound, double volume) override { chimes.append({sound, volume}); }
};

// A display in one screen role, signed in on the simulator (stations "hot"
// and "cold" chosen, English), whose board store answers by hand.
struct RoleFixture {
    // Members are destroyed in reverse order, so the folder and the clock outlast the simulator
    // and the store that use them.
    QTemporaryDir dir;
    FakeScheduler clock;
    std::unique_ptr<PosSimulator> sim;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<FakeBoardBackend> api;
    std::shared_ptr<KdsNotifier> board;
    // Shared with the container and not reset by stop(), so what was recorded can still be read
    // afterwards.
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();

    bool start(const QString &role, const QJsonObject &values = {})
    {
        sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, clock);
        QString error;
        if (!sim->start(&error)) {
            qWarning() << error;
            return false;
        }
        QJsonObject stored{{"tarlon_kds.base_url", sim->baseUrl()},
                           {"tarlon_kds.device_id", "device-1"},
                           {"tarlon_kds.group_ids", QJsonArray{"hot", "cold"}},
                           {"tarlon_kds.logged_in", true},
                           {"tarlon_kds.user_id", "e-1"},
                           {"tarlon_kds.user_name", "Aziz"},
                           {"locale", "en"},
                           {"kds.screen.role", role}};
        // Inserted after the defaults, so a test's value replaces a default with the same key.
        for (auto it = values.begin(); it != values.end(); ++it)
            stored.insert(it.key(), it.value());
        QFile file(dir.filePath("preferences.json"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(stored).toJson());
        // Closed before the store opens the same path, so that the whole text is on disk by then.
        file.close();

        store = PreferenceStore::open(dir.filePath("preferences.json"));
        container = std::make_unique<AppContainer>();
        // The overrides go in before the notifier is built, because it reads its configuration and
        // session from this container.
        container->overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        container->overrideWith(soundPlayerProvider, std::shared_ptr<SoundPlayer>(player));
        api = std::make_unique<FakeBoardBackend>();
        board = std::make_shared<KdsNotifier>(*api, *container->read(connectionConfigProvider),
                                              *container->read(sessionStorageProvider), clock);
        container->overrideWith(kdsNotifierProvider, board);
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        board->build(nullptr);
        clock.advance(0);
        return true;
    }

    // Answers the newest feed request with these tickets.
    void feed(QList<KdsOrderDto> orders)
    {
        // A request that is still waiting, such as the one from the start or a poll, is answered
        // as it is. A new one is asked only when none is open.
        if (api->feeds.isEmpty() || api->feeds.last().isDone())
            (void)board->refresh(true);
        api->feeds.last().complete(BoardData::feed(std::move(orders)));
        BoardFixture::settle();
    }

    void stop()
    {
        // The container goes first, as it shares the notifier; then the notifier, which works on
        // api; then api itself.
        container.reset();
        board.reset();
        api.reset();
        sim.reset();
    }
};
