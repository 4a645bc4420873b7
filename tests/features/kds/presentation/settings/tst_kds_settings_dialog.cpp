/*
 * Tests KdsSettingsController without a view, from opening to Cancel or Apply. For a test that
 * needs the dialog, start() writes a preference file, opens a PreferenceStore on it and builds an
 * AppContainer around fakes for time, windows and the board backend; the station list comes from
 * one PosSimulator shared by the whole run. Such a test then calls openDialog(), edits, and ends
 * with cancel() or apply(). Results are checked in the container's notifiers, in the file on disk
 * after a flush, and in the calls the fakes recorded. Language, theme and full screen act at once,
 * while the other settings are edited on copies that reach the application on Apply.
 */
#include "BoardFixture.h"
#include "FakeScheduler.h"
#include "FakeWindowManager.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/presentation/settings/KdsSettingsController.h"
#include "core/sound/SoundPlayer.h"
#include "features/preferences/KdsScreenRole.h"
#include "features/preferences/KdsSoundSettings.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::waitFor;

namespace {

// The simulator's kitchen with stations whose colour codes are well formed,
// in lower case, without "#", with eight digits and not hexadecimal; one has no name.
QJsonArray oddStations()
{
    // The order of these entries counts: allTileSelectsTheListOrEmptiesIt expects the ids back in
    // exactly this order. The ids "hot" and "cold" are also the ones loadBoard() puts its lines
    // under.
    return QJsonDocument::fromJson(R"([
        {"id": "hot", "name": "Issiq sex", "color": "#E53E3E"},
        {"id": "cold", "name": "Sovuq sex", "color": "#3182ce"},
        {"id": "grill", "name": "Grill", "color": "E53E3E"},
        {"id": "bar", "name": "", "color": "#E53E3EFF"},
        {"id": "pastry", "name": "Pastry", "color": "#GG0000"}
    ])").array();
}

// A model's rows as the view reads them: each row's roles by name.
QVariantList rowsOf(const QAbstractItemModel *model)
{
    QVariantList rows;
    // A null model gives an empty list, so a test that compares contents fails instead of
    // crashing.
    if (!model)
        return rows;
    const QHash<int, QByteArray> roles = model->roleNames();
    // Only column 0 is read, as these are list models whose data sits in roles.
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantMap row;
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            row.insert(QString::fromUtf8(it.value()), model->index(r, 0).data(it.key()));
        rows << row;
    }
    return rows;
}

// Returns the first tile with this value, or an empty map when there is none. Lookups in an empty
// map read as false, 0 or an empty string.
QVariantMap tileOf(const QVariantList &tiles, const QString &value)
{
    for (const QVariant &tile : tiles)
        if (tile.toMap().value("value").toString() == value)
            return tile.toMap();
    return {};
}

// Lists the tiles' values in row order; with selectedOnly, unselected tiles are left out, so an
// empty result then means that nothing is chosen.
QStringList valuesOf(const QVariantList &tiles, bool selectedOnly = false)
{
    QStringList out;
    for (const QVariant &tile : tiles)
        if (!selectedOnly || tile.toMap().value("selected").toBool())
            out << tile.toMap().value("value").toString();
    return out;
}

// Stands in for the sound output and keeps each call in order, so a test can check the volume that
// Play really passed on. It is used only when handed to start().
struct RecordingPlayer final : SoundPlayer {
    QList<std::pair<AlertSound, double>> played;
    void play(AlertSound sound, double volume) override { played.append({sound, volume}); }
};

} // namespace

// The simulator, the clock and the temporary folder live as long as this object; the remaining
// members are rebuilt by start() and dropped by cleanup(), so no test inherits another's state.
// Member order also matters for destruction, which runs from the last member to the first.
class TstKdsSettingsDialog : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    // One clock drives the simulator, the container's scheduler and the board. It is declared
    // ahead of them so that it is destroyed after them.
    FakeScheduler clock;
    std::unique_ptr<PosSimulator> sim;
    // Owned here and only lent to the container, so it must outlive the container.
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppContainer> container;
    // Stands in for the server behind the board: it records the calls, and its feed requests stay
    // open until a test completes them.
    std::unique_ptr<FakeBoardBackend> api;
    std::shared_ptr<KdsNotifier> board;
    std::unique_ptr<FakeWindowManager> windows;
    // Attached to the container by raw pointer, so it has to go before the container does.
    std::unique_ptr<KdsSettingsController> dialog;

    // The preferences get a folder of their own inside the temporary one, so that cleanup() can
    // delete it whole and the failing write test can swap it for a file.
    QString prefsFolder() const { return dir.filePath("prefs"); }
    QString prefsPath() const { return dir.filePath("prefs/preferences.json"); }

    // A display signed in on the simulator with station "hot" applied, in
    // English and light, plus these stored values.
    void start(const QJsonObject &values = {}, std::shared_ptr<SoundPlayer> player = nullptr)
    {
        QJsonObject stored{{"tarlon_kds.base_url", sim->baseUrl()},
                           {"tarlon_kds.device_id", "device-1"},
                           {"tarlon_kds.group_ids", QJsonArray{"hot"}},
                           {"tarlon_kds.logged_in", true},
                           {"tarlon_kds.user_id", "e-1"},
                           {"tarlon_kds.user_name", "Aziz"},
                           {"locale", "en"},
                           {"theme_mode", 1},
                           {"kds.theme.lightDefault.migrated", true}};
        // The test's values go in last and replace a base value with the same key: passing
        // group_ids as ["cold", "hot"] replaces ["hot"] and leaves the other keys as they are.
        for (auto it = values.begin(); it != values.end(); ++it)
            stored.insert(it.key(), it.value());
        QDir().mkpath(prefsFolder());
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(stored).toJson());
        // Closing flushes the text to disk before the store opens the same path below.
        file.close();

        store = PreferenceStore::open(prefsPath());
        container = std::make_unique<AppContainer>();
        // Overrides come before the first read that depends on them, since the connection settings
        // and the session read further down must be built on this store. The unique_ptr members
        // keep ownership of the lent objects.
        container->overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        windows = std::make_unique<FakeWindowManager>();
        container->overrideWith(windowManagerProvider, borrowHolder<WindowManager>(*windows));
        // Without a player the provider is left alone; tests that play a sound pass a
        // RecordingPlayer.
        if (player)
            container->overrideWith(soundPlayerProvider, player);
        api = std::make_unique<FakeBoardBackend>();
        // The board is built by hand, not by its provider, so that it talks to the fake backend.
        // It still takes its connection settings and session from the container, so it sees the
        // station list that Apply stores.
        board = std::make_shared<KdsNotifier>(*api, *container->read(connectionConfigProvider),
                                              *container->read(sessionStorageProvider), clock);
        container->overrideWith(kdsNotifierProvider, board);
        (void)container->read(localeProvider);
        // Attached last, once all overrides are in place, so the dialog works on the same objects
        // the tests inspect.
        dialog = std::make_unique<KdsSettingsController>();
        dialog->attach(container.get());
    }

    // Opens the dialog and runs the event loop until the station list has either arrived or
    // failed. Both outcomes end the wait, so a test that cares must check stationsStatus() itself
    // for "data" or "error".
    void openDialog()
    {
        dialog->open();
        QVERIFY(dialog->isOpen());
        QVERIFY(QTest::qWaitFor([this] { return dialog->stationsStatus() != "loading"; }, 10'000));
    }

    // The preference file once every write so far reached it.
    QJsonObject storedFile()
    {
        // Reads the disk and not the store's memory, so the flush must finish first; otherwise a
        // write still on its way would be missed. A file that cannot be opened gives an empty
        // object.
        const QFuture<void> flushed = store->flush();
        waitFor(flushed);
        QFile file(prefsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void settle() { BoardFixture::settle(); }

    // Lines a, b (open) and c (ready) of "hot", d (open) of "cold".
    void loadBoard()
    {
        using namespace BoardData;
        // One order with four lines. Over the whole board that makes two PENDING (a, d), one
        // COOKING (b) and one READY (c), while station "hot" has two open lines (a, b), since a
        // ready line does not count as open. The tile tests rely on these numbers.
        board->applyFeed(KdsMapper::feedFromDto(
            feed({order("o1", "NEW",
                        {line("a", "PENDING"), line("b", "COOKING"), line("c", "READY"),
                         line("d", "PENDING", "mine", {"cold"})})}),
            clock.now()));
        settle();
    }

    // Tells whether the board asked for the orders of exactly this station list. The ids are
    // joined by commas in list order, so "hot,cold" does not match a request for "cold,hot".
    bool feedRequested(const QString &groups) const
    {
        for (const FakeBoardBackend::Call &call : api->calls)
            if (call.name == "listActiveOrders" && call.args.value(0) == groups)
                return true;
        return false;
    }

private Q_SLOTS:
    // Runs once before all tests. It takes the simulator's built-in kitchen and replaces only its
    // stations, so the rest of the data stays as the simulator knows it.
    void initTestCase()
    {
        QFile builtIn(QStringLiteral(":/pos-sim/kitchen.json"));
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        QJsonObject kitchen = QJsonDocument::fromJson(builtIn.readAll()).object();
        kitchen.insert("groups", oddStations());
        QFile fixture(dir.filePath("kitchen.json"));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(QJsonDocument(kitchen).toJson());
        // The fixture has to be complete on disk before the simulator is given its path.
        fixture.close();
        PosSimulatorOptions options;
        options.fixturePath = fixture.fileName();
        sim = std::make_unique<PosSimulator>(options, clock);
        QString error;
        // The start error is passed on, so a simulator that cannot start says why.
        QVERIFY2(sim->start(&error), qPrintable(error));
    }

    // Runs after each test, failed ones included. Users go before what they use: the dialog before
    // the container it is attached to, the container before the store and windows lent to it, and
    // the board before its backend.
    void cleanup()
    {
        dialog.reset();
        container.reset();
        board.reset();
        api.reset();
        store.reset();
        windows.reset();
        settle();
        QDir(prefsFolder()).removeRecursively();
        // Does something only when the failing write test stopped halfway and left a plain file
        // under the folder's name; removing a directory recursively does not delete such a file,
        // and the next start() could not create its folder.
        QFile::remove(prefsFolder());
        // The simulator is shared, so an error rate set by one test must not reach the next.
        sim->clearFaults();
    }

    // Opening and cancelling must leave no trace: no write, no board request and no window call.
    void cancelAtOnceStoresNothing()
    {
        start();
        QFile before(prefsPath());
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The file is compared as raw bytes, so even a rewrite of equal values in another layout
        // would be noticed.
        const QByteArray original = before.readAll();
        before.close();
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        openDialog();
        dialog->cancel();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!dialog->isOpen());
        // Waits for pending writes, so that a late one cannot slip past the comparison.
        waitFor(store->flush());
        QFile after(prefsPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), original);
        QVERIFY(api->calls.isEmpty());
        QVERIFY(windows->calls.isEmpty());
    }

    // Live settings change the application at once; Cancel returns them to
    // what they were at open, and the stored language and theme follow.
    void cancelPutsLiveSettingsBack_data()
    {
        QTest::addColumn<QString>("entryLocale");
        QTest::addColumn<int>("entryTheme");
        QTest::addColumn<bool>("entryFullscreen");
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<QString>("liveLocale");
        QTest::addColumn<int>("liveTheme");
        QTest::addColumn<bool>("liveFullscreen");

        QTest::newRow("dark, English and full screen") << "uz" << 1 << false << false << "en" << 2 << true;
        // In this row restoreDefaults() makes the changes, and the live columns only state what it
        // must lead to: "uz", theme 1 and no full screen. The entry values differ from all three,
        // so each change and each return is visible.
        QTest::newRow("Default") << "ru" << 2 << true << true << "uz" << 1 << false;
    }
    void cancelPutsLiveSettingsBack()
    {
        QFETCH(QString, entryLocale);
        QFETCH(int, entryTheme);
        QFETCH(bool, entryFullscreen);
        QFETCH(bool, useDefault);
        QFETCH(QString, liveLocale);
        QFETCH(int, liveTheme);
        QFETCH(bool, liveFullscreen);

        start({{"locale", entryLocale}, {"theme_mode", entryTheme}, {"kds.board.settings.v1", R"({"showNote":false})"}});
        auto window = container->read(kdsWindowModeProvider);
        // Full screen is set on the window mode itself and not through the file, so the file has
        // no full screen key at open. The check near the end that the key is still absent depends
        // on this.
        waitFor(window->setFullscreen(entryFullscreen));
        windows->calls.clear();
        openDialog();
        // An edit on the board settings copy, made next to the live ones: Cancel must drop it,
        // while the live settings have to be actively put back.
        dialog->toggleDetail("showWaiter");
        if (useDefault) {
            dialog->restoreDefaults();
        } else {
            dialog->setThemeMode(liveTheme);
            dialog->setLanguage(liveLocale);
            dialog->setFullscreen(liveFullscreen);
        }
        settle();
        QCOMPARE(container->read(localeProvider)->locale(), liveLocale);
        QCOMPARE(AppLocalizations::currentLocale(), liveLocale);
        QCOMPARE(int(container->read(themeModeProvider)->mode()), liveTheme);
        // The window changes asynchronously, so its state is polled; the dialog's own value is
        // compared directly further down.
        QTRY_COMPARE(window->isFullscreen(), liveFullscreen);
        QCOMPARE(dialog->language(), liveLocale);
        QCOMPARE(dialog->themeMode(), liveTheme);
        QCOMPARE(dialog->isFullscreen(), liveFullscreen);
        // A live language is already in the file before Apply, which is why Cancel has to store
        // the earlier one again.
        QCOMPARE(storedFile().value("locale").toString(), liveLocale);

        // Opening again while open keeps the state to go back to.
        dialog->open();
        dialog->cancel();
        settle();
        QVERIFY(!dialog->isOpen());
        QCOMPARE(container->read(localeProvider)->locale(), entryLocale);
        QCOMPARE(int(container->read(themeModeProvider)->mode()), entryTheme);
        QTRY_COMPARE(window->isFullscreen(), entryFullscreen);
        const QJsonObject file = storedFile();
        QCOMPARE(file.value("locale").toString(), entryLocale);
        QCOMPARE(file.value("theme_mode").toInt(), entryTheme);
        // Nothing edited on copies was ever applied.
        QVERIFY(!file.contains("kds.window.fullscreen"));
        QCOMPARE(file.value("kds.board.settings.v1").toString(), QStringLiteral(R"({"showNote":false})"));
        QVERIFY(!container->read(kdsBoardSettingsProvider)->settings().showNote);
    }

    // Sound edits are a draft like the rest: heard with Play, kept by Apply only.
    void soundEditsWaitForApply()
    {
        auto player = std::make_shared<RecordingPlayer>();
        // Only "urgent" is stored. The other sounds come from the defaults, where "overdue" is off
        // and "newTicket" is on, as the checks below show.
        start({{"kds.sound.settings.v1", R"({"urgent":{"enabled":true,"volume":0.6}})"}}, player);
        const auto sounds = container->read(kdsSoundSettingsProvider);
        const KdsSoundSettings stored = sounds->settings();
        // Reads the model afresh on each call, so it shows the draft as it is at that moment. An
        // unknown value gives an empty map.
        const auto row = [&](const QString &value) {
            for (const QVariant &r : rowsOf(dialog->soundRows()))
                if (r.toMap().value("value") == value)
                    return r.toMap();
            return QVariantMap();
        };
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);

        openDialog();
        QCOMPARE(row("urgent").value("volume").toDouble(), 0.6);
        QCOMPARE(row("overdue").value("soundEnabled").toBool(), false);
        dialog->toggleSound("overdue");
        // Volumes are kept to two decimals: 0.333 becomes 0.33.
        dialog->setSoundVolume("urgent", 0.333);
        QCOMPARE(row("overdue").value("soundEnabled").toBool(), true);
        QCOMPARE(row("urgent").value("volume").toDouble(), 0.33);
        // Play uses the draft, so 0.33 is heard although 0.6 is still the applied volume.
        dialog->playSound("urgent");
        QCOMPARE(player->played.size(), 1);
        QCOMPARE(player->played.first().second, 0.33);
        QVERIFY(sounds->settings() == stored);
        dialog->cancel();
        QVERIFY(sounds->settings() == stored);

        // A new opening starts from the applied settings again, so the cancelled 0.33 is gone and
        // 0.6 is back.
        openDialog();
        QCOMPARE(row("urgent").value("volume").toDouble(), 0.6);
        dialog->toggleSound("newTicket");
        // A volume above the range is held at its upper end: 2.0 is applied as 1.0.
        dialog->setSoundVolume("overdue", 2.0);
        // The earlier Cancel also emitted closed; clearing the spy makes the count of 1 below
        // belong to this Apply.
        closed.clear();
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QCOMPARE(sounds->settings().newTicket.enabled, false);
        QCOMPARE(sounds->settings().overdue.volume, 1.0);
        QCOMPARE(storedFile().value("kds.sound.settings.v1").toString(), sounds->settings().toJson());

        openDialog();
        // Default changes the draft alone: "newTicket" shows as on in the dialog, and after Cancel
        // the application still has it off.
        dialog->restoreDefaults();
        QCOMPARE(row("newTicket").value("soundEnabled").toBool(), true);
        dialog->cancel();
        QCOMPARE(sounds->settings().newTicket.enabled, false);
    }

    // Status marks and the colour-blind safe palette are edited on the
    // dialog's copy like the sounds: Cancel drops them, Apply publishes and
    // stores them, Default turns both off again.
    void appearanceEditsWaitForApply()
    {
        // Only one of the two keys is stored, so statusMarks starts from its default, false, and
        // its key can appear in the file only if something writes it.
        start({{"kds.appearance.colorBlindSafe", true}});
        const auto appearance = container->read(kdsAppearanceSettingsProvider);
        QCOMPARE(appearance->settings(), (KdsAppearanceSettings{.statusMarks = false, .colorBlindSafe = true}));
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        QSignalSpy published(appearance.get(), &KdsAppearanceSettingsNotifier::settingsChanged);

        openDialog();
        QCOMPARE(dialog->statusMarks(), false);
        QCOMPARE(dialog->colorBlindSafe(), true);
        dialog->setStatusMarks(true);
        dialog->setColorBlindSafe(false);
        QCOMPARE(dialog->appearance(), (KdsAppearanceSettings{.statusMarks = true, .colorBlindSafe = false}));
        // Setting both values changed the dialog's copy without a signal from the application's
        // settings.
        QCOMPARE(published.count(), 0);
        dialog->cancel();
        QCOMPARE(published.count(), 0);
        QVERIFY(!storedFile().contains("kds.appearance.statusMarks"));

        openDialog();
        QCOMPARE(dialog->statusMarks(), false);
        dialog->setStatusMarks(true);
        closed.clear();
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        // colorBlindSafe is still true because its edit belonged to the cancelled round; only
        // statusMarks was changed in this one.
        QCOMPARE(appearance->settings(), (KdsAppearanceSettings{.statusMarks = true, .colorBlindSafe = true}));
        // Counted since the start of the test: the cancelled round added nothing and this Apply
        // published once.
        QCOMPARE(published.count(), 1);
        const QJsonObject file = storedFile();
        QCOMPARE(file.value("kds.appearance.statusMarks"), QJsonValue(true));
        QCOMPARE(file.value("kds.appearance.colorBlindSafe"), QJsonValue(true));

        openDialog();
        dialog->restoreDefaults();
        QCOMPARE(dialog->appearance(), KdsAppearanceSettings{});
        QCOMPARE(appearance->settings().statusMarks, true);
        closed.clear();
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QCOMPARE(appearance->settings(), KdsAppearanceSettings{});
        // Turning the marks off stores an explicit false; a removed key would read as undefined
        // and fail this comparison.
        QCOMPARE(storedFile().value("kds.appearance.statusMarks"), QJsonValue(false));
    }

    // The screen role and the chimes follow the draft rule too: Cancel drops the edits and Apply
    // stores them. They differ under Default, which resets the chimes but keeps the role.
    void screenRoleAndChimesWaitForApply()
    {
        start({{"kds.sound.chimes.v1", R"({"pickupReady":{"enabled":false,"volume":0.4}})"}});
        auto role = container->read(kdsScreenRoleProvider);
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        const auto chime = [this](const QString &value) { return tileOf(rowsOf(dialog->chimeRows()), value); };

        openDialog();
        QCOMPARE(dialog->screenRole(), "kitchen");
        QCOMPARE(chime("pickupReady").value("soundEnabled").toBool(), false);
        QCOMPARE(chime("pickupReady").value("volume").toDouble(), 0.4);
        dialog->setScreenRole("customer");
        dialog->setScreenRole("pass"); // no such role: nothing changes
        QCOMPARE(dialog->screenRole(), "customer");
        dialog->toggleChime("pickupReady");
        // Rounded to two decimals like the other sounds: 0.456 becomes 0.46.
        dialog->setChimeVolume("orderReady", 0.456);
        QCOMPARE(chime("orderReady").value("volume").toDouble(), 0.46);
        // Cancel stores nothing.
        dialog->cancel();
        QCOMPARE(role->role(), KdsScreenRole::kitchen);
        QVERIFY(!storedFile().contains("kds.screen.role"));

        openDialog();
        QCOMPARE(dialog->screenRole(), "kitchen");
        QCOMPARE(chime("pickupReady").value("soundEnabled").toBool(), false);
        dialog->setScreenRole("expo");
        dialog->toggleChime("pickupReady");
        closed.clear();
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QCOMPARE(role->role(), KdsScreenRole::expo);
        const QJsonObject file = storedFile();
        QCOMPARE(file.value("kds.screen.role").toString(), "expo");
        // Apply writes the full set of chimes, not just the edited one. orderReady was not stored
        // before and appears with its default volume 0.8, since the 0.46 was cancelled;
        // pickupReady is now on and keeps its stored 0.4.
        QCOMPARE(file.value("kds.sound.chimes.v1").toString(),
                 R"({"orderReady":{"enabled":true,"volume":0.8},"pickupReady":{"enabled":true,"volume":0.4}})");

        // Default puts the chimes back, not the role.
        openDialog();
        // Switched off first, so that Default has something to put back.
        dialog->toggleChime("orderReady");
        dialog->restoreDefaults();
        QCOMPARE(chime("orderReady").value("soundEnabled").toBool(), true);
        QCOMPARE(dialog->screenRole(), "expo");
        dialog->cancel();
    }

    // Starts from values that differ from the defaults in language, theme, full screen, board
    // settings and scales, then checks that Default followed by Apply stores the default of each.
    // The station list is not part of Default.
    void defaultThenApplyStoresTheDefaults()
    {
        start({{"locale", "ru"},
               {"theme_mode", 2},
               {"kds.window.fullscreen", true},
               {"kds.board.settings.v1", R"({"showNote":false,"itemSort":"name","serviceModes":["takeaway"]})"},
               {"menu_settings_v2", R"({"scale":1.5,"dishScale":1.2})"}});
        auto window = container->read(kdsWindowModeProvider);
        // start() does not load the window mode, so the stored full screen value takes effect only
        // through this call.
        waitFor(window->init(*store));
        QVERIFY(window->isFullscreen());
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        openDialog();
        QCOMPARE(dialog->look().scale, 1.5);
        dialog->restoreDefaults();
        QCOMPARE(dialog->draft().toJson(), KdsBoardSettings::defaults().toJson());
        // Default also switches the language to Uzbek at once, so the label for scale 1 already
        // reads "Avto" and not "Auto".
        QCOMPARE(dialog->scaleLabel(), QStringLiteral("Avto"));
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));

        const QJsonObject file = storedFile();
        QCOMPARE(file.value("kds.board.settings.v1").toString(), KdsBoardSettings::defaults().toJson());
        QCOMPARE(file.value("menu_settings_v2").toString(), QStringLiteral(R"({"scale":1,"dishScale":1})"));
        // The fallback is true on purpose: a missing key would fail here, so the check proves that
        // false was really written.
        QCOMPARE(file.value("kds.window.fullscreen").toBool(true), false);
        QCOMPARE(file.value("locale").toString(), QStringLiteral("uz"));
        QCOMPARE(file.value("theme_mode").toInt(), 1);
        QCOMPARE(file.value("tarlon_kds.group_ids").toArray(), QJsonArray{"hot"});
        // The stations did not change: no refresh.
        QVERIFY(api->calls.isEmpty());
        QCOMPARE(container->read(menuSettingsProvider)->scale(), 1.0);
    }

    // The board cannot load without a station, so an empty selection disables Apply, and calling
    // apply() anyway must do nothing: no busy state, no closing and no write.
    void removingEveryStationBlocksApply()
    {
        start();
        openDialog();
        QVERIFY(dialog->canApply());
        dialog->setTab("stations");
        dialog->toggleStation("hot");
        QVERIFY(dialog->noStation());
        QVERIFY(!dialog->canApply());
        // The stations tab shows its own warning; the footer stays quiet there.
        QCOMPARE(dialog->footerMessage(), QString());
        for (const char *tab : {"orders", "appearance"}) {
            dialog->setTab(tab);
            QCOMPARE(dialog->footerMessage(),
                     QStringLiteral("Pick at least one station — the board cannot load without one"));
        }
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        dialog->apply();
        // Gives work that apply() might wrongly have queued a chance to run before the checks.
        settle();
        QVERIFY(!dialog->isBusy());
        QVERIFY(closed.isEmpty());
        QCOMPARE(storedFile().value("tarlon_kds.group_ids").toArray(), QJsonArray{"hot"});
    }

    void allTileSelectsTheListOrEmptiesIt()
    {
        // "gone" is a stored station the server no longer lists. With "cold" as the only listed
        // one chosen, the first tap has to select all and the second has to empty the list.
        start({{"tarlon_kds.group_ids", QJsonArray{"gone", "cold"}}});
        openDialog();
        QCOMPARE(dialog->stationsStatus(), QStringLiteral("data"));
        QVERIFY(!dialog->allStationsSelected());
        dialog->tapAllStations();
        // Every listed station in the server's order; the unlisted one is dropped.
        QCOMPARE(dialog->editedGroups(), (QStringList{"hot", "cold", "grill", "bar", "pastry"}));
        QVERIFY(dialog->allStationsSelected());
        dialog->tapAllStations();
        QVERIFY(dialog->editedGroups().isEmpty());
        QVERIFY(!dialog->canApply());
    }

    // Covers the static helpers behind the selections, so it needs neither start() nor an open
    // dialog. The same toggle works on a string list and on an ordered set.
    void toggleMovesAReaddedMemberToTheEnd()
    {
        QCOMPARE(KdsSettingsController::toggled(QStringList{"a", "b"}, "a"), QStringList{"b"});
        QCOMPARE(KdsSettingsController::toggled(QStringList{"b"}, "a"), (QStringList{"b", "a"}));
        using Statuses = OrderedSet<KitchenItemStatus>;
        const Statuses all{KitchenItemStatus::pending, KitchenItemStatus::cooking};
        // Traced: {pending, cooking} loses pending and becomes {cooking}, then gains it again and
        // becomes {cooking, pending}. A member that comes back does not regain its old place.
        const Statuses readded = KdsSettingsController::toggled(
            KdsSettingsController::toggled(all, KitchenItemStatus::pending), KitchenItemStatus::pending);
        QCOMPARE(readded.values(), (QList<KitchenItemStatus>{KitchenItemStatus::cooking, KitchenItemStatus::pending}));
        // This comparison ignores order, so a list that was only reordered counts as the same,
        // while a missing member makes it different.
        QVERIFY(KdsSettingsController::sameMembers({"a", "b"}, {"b", "a"}));
        QVERIFY(!KdsSettingsController::sameMembers({"a", "b"}, {"a"}));
    }

    // What the view does with a tap: calls the toggle of the tile's list with
    // the tile's value. That flips the tile itself and no other; a value no
    // tile has changes nothing.
    void tileTapFlipsThatTileAlone_data()
    {
        // The names are resolved at run time: the first must be a property holding a model and the
        // second a method the meta-object can invoke. Renaming either in the controller breaks
        // these rows without a compile error.
        QTest::addColumn<QByteArray>("tiles");
        QTest::addColumn<QByteArray>("toggle");
        QTest::newRow("service modes") << QByteArray("serviceModeTiles") << QByteArray("toggleServiceMode");
        QTest::newRow("order details") << QByteArray("detailTiles") << QByteArray("toggleDetail");
        QTest::newRow("visible statuses") << QByteArray("visibleStatusTiles") << QByteArray("toggleVisibleStatus");
        QTest::newRow("recallable statuses") << QByteArray("recallTiles") << QByteArray("toggleRecallable");
    }
    void tileTapFlipsThatTileAlone()
    {
        QFETCH(QByteArray, tiles);
        QFETCH(QByteArray, toggle);
        start();
        openDialog();
        // Fetched once and used for all the taps below, so the dialog has to update this model and
        // not replace it.
        const auto *model = dialog->property(tiles.constData()).value<QAbstractItemModel *>();
        QVERIFY(model);
        const auto selection = [&] {
            QList<bool> selected;
            for (const QVariant &tile : rowsOf(model))
                selected << tile.toMap().value("selected").toBool();
            return selected;
        };
        const QVariantList shown = rowsOf(model);
        QVERIFY(!shown.isEmpty());
        // A tap changes its tile's roles in place: no tile is re-created.
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Taken anew before each tap, because flips add up: when tile 1 is tapped, tile 0 is
            // still flipped from the round before.
            QList<bool> expected = selection();
            expected[i] = !expected[i];
            const QString value = shown.at(i).toMap().value("value").toString();
            // Fails when no invokable method has this name and signature.
            QVERIFY(QMetaObject::invokeMethod(dialog.get(), toggle.constData(), Q_ARG(QString, value)));
            QVERIFY2(selection() == expected, qPrintable(value));
        }
        const QList<bool> before = selection();
        QSignalSpy edited(dialog.get(), &KdsSettingsController::draftChanged);
        QVERIFY(QMetaObject::invokeMethod(dialog.get(), toggle.constData(), Q_ARG(QString, QStringLiteral("noSuchTile"))));
        QCOMPARE(selection(), before);
        // An unknown value must not even announce a change, as the view would then update for
        // nothing.
        QCOMPARE(edited.count(), 0);
        QCOMPARE(removed.count() + inserted.count() + reset.count(), 0);
    }

    // Station tiles: the label, the colour square of a well-formed code only,
    // and the open line count of applied stations or "—".
    void stationTiles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("count");

        // The count is 2 for lines a and b; c belongs to "hot" too but is ready. The colour is
        // compared in the form QColor::name gives, lower case with the alpha digits in front.
        QTest::newRow("applied, upper case code") << "hot" << "Issiq sex" << "#ffe53e3e" << "2";
        // Line d is open in "cold", but the station is not applied yet, so the tile shows a dash
        // and not 1.
        QTest::newRow("chosen, not applied, lower case code") << "cold" << "Sovuq sex" << "#ff3182ce" << "—";
        QTest::newRow("code without #") << "grill" << "Grill" << "" << "—";
        // Two rules in one row: an empty name is shown as a dash, and eight digits do not count as
        // a well-formed code.
        QTest::newRow("eight digits, no name") << "bar" << "—" << "" << "—";
        QTest::newRow("not hexadecimal") << "pastry" << "Pastry" << "" << "—";
    }
    void stationTiles()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(QString, count);
        start();
        loadBoard();
        openDialog();
        // Makes "cold" chosen but not applied, the case in which selection and count part ways.
        dialog->toggleStation("cold");
        const QVariantMap tile = tileOf(rowsOf(dialog->stationTiles()), id);
        QCOMPARE(tile.value("label").toString(), label);
        const QColor square = tile.value("square").value<QColor>();
        // A fully transparent square means the station has no usable colour; it is compared as an
        // empty string.
        QCOMPARE(square.alpha() > 0 ? square.name(QColor::HexArgb) : QString(), color);
        QCOMPARE(tile.value("count").toString(), count);
        // Selection follows the edits in the dialog, whereas the count follows the applied
        // stations.
        QCOMPARE(tile.value("selected").toBool(), id == "hot" || id == "cold");
        QVERIFY(dialog->showsDashHint());
        QCOMPARE(tile.value("key").toString(), "kds-settings-station-" + id);
    }

    // Visible status tiles count lines over the whole board, so PENDING is 2 with a from "hot" and
    // d from "cold". It then checks that all statuses can be switched off and that the dialog
    // reports the empty state.
    void statusTilesCountTheBoard()
    {
        start();
        loadBoard();
        openDialog();
        QStringList counts;
        for (const QVariant &tile : rowsOf(dialog->visibleStatusTiles()))
            counts << tile.toMap().value("count").toString();
        QCOMPARE(counts, (QStringList{"2", "1", "1"}));
        // PENDING is not offered for recall.
        QCOMPARE(valuesOf(rowsOf(dialog->recallTiles())), (QStringList{"COOKING", "READY"}));
        dialog->toggleVisibleStatus("PENDING");
        dialog->toggleVisibleStatus("COOKING");
        dialog->toggleVisibleStatus("READY");
        QVERIFY(dialog->visibleStatusesEmpty());
        QVERIFY(valuesOf(rowsOf(dialog->visibleStatusTiles()), true).isEmpty());
    }

    // Only the statuses changed, and the stations only in their order: the
    // station list is not stored and the board is not refreshed.
    void statusOnlyChangeNeitherStoresStationsNorRefreshes()
    {
        start({{"tarlon_kds.group_ids", QJsonArray{"cold", "hot"}}});
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        openDialog();
        dialog->toggleStation("cold");
        // Removing and adding "cold" turns [cold, hot] into [hot] and then [hot, cold]: the same
        // members in another order.
        dialog->toggleStation("cold");
        QCOMPARE(dialog->editedGroups(), (QStringList{"hot", "cold"}));
        dialog->toggleVisibleStatus("READY");
        dialog->toggleRecallable("COOKING");
        dialog->apply();
        // apply() returns before its work is done, so the dialog is busy at this point and closes
        // later.
        QVERIFY(dialog->isBusy());
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QVERIFY(api->calls.isEmpty());
        const QJsonObject file = storedFile();
        // The file keeps the order from before the edit, which shows that the reordered list was
        // not written.
        QCOMPARE(file.value("tarlon_kds.group_ids").toArray(), (QJsonArray{"cold", "hot"}));
        // The board settings are stored as JSON text inside a string value, so that string has to
        // be parsed a second time.
        QCOMPARE(QJsonDocument::fromJson(file.value("kds.board.settings.v1").toString().toUtf8())
                     .object().value("visibleStatuses").toArray(),
                 (QJsonArray{"PENDING", "COOKING"}));
    }

    // A changed station list makes Apply run in a fixed order: store the list, ask the board for
    // its orders, and close once the board has answered.
    void addingAStationStoresAndRefreshesBeforeClosing()
    {
        start();
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        openDialog();
        dialog->toggleStation("cold");
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return feedRequested("hot,cold"); }, 10'000));
        // The list is stored before the board asks for it, and the dialog
        // waits for the board.
        QCOMPARE(storedFile().value("tarlon_kds.group_ids").toArray(), (QJsonArray{"hot", "cold"}));
        QVERIFY(board->isLoading());
        settle();
        // Even with the pending events handled, the dialog stays open and busy, because the fake's
        // feed is still unanswered.
        QVERIFY(closed.isEmpty());
        QVERIFY(dialog->isBusy());
        // The test answers the request itself; only this lets Apply finish.
        api->feeds.last().complete(BoardData::feed({}));
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QVERIFY(!board->isLoading());
    }

    void sliderLabels_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("scaleLabel");
        QTest::addColumn<double>("sliderAt");
        QTest::addColumn<double>("dishScale");
        QTest::addColumn<QString>("dishLabel");

        QTest::newRow("auto") << 1.0 << "Auto" << 1.0 << 1.0 << "100%";
        QTest::newRow("a slider step off auto") << 1.05 << "105%" << 1.05 << 1.25 << "125%";
        // A sum of slider steps may miss 1.0 by a tiny amount. 1.0000001 must still read "Auto"
        // and put the slider at exactly 1.0.
        QTest::newRow("rounding noise of a step is still auto") << 1.0000001 << "Auto" << 1.0 << 0.85 << "85%";
        QTest::newRow("smallest") << 0.8 << "80%" << 0.8 << 1.6 << "160%";
        // The two scales treat values beyond the range differently: a scale of 5.0 keeps its label
        // of 500% with the slider held at 2.2, while a dish scale of 3.0 is shown as 160%.
        QTest::newRow("out of range stays, slider held") << 5.0 << "500%" << 2.2 << 3.0 << "160%";
    }
    void sliderLabels()
    {
        QFETCH(double, scale);
        QFETCH(QString, scaleLabel);
        QFETCH(double, sliderAt);
        QFETCH(double, dishScale);
        QFETCH(QString, dishLabel);
        start();
        openDialog();
        dialog->setScale(scale);
        dialog->setDishScale(dishScale);
        QCOMPARE(dialog->scaleLabel(), scaleLabel);
        QCOMPARE(dialog->scaleValue(), sliderAt);
        QCOMPARE(dialog->dishScaleLabel(), dishLabel);
        // The applied scale is not touched before Apply.
        QCOMPARE(container->read(menuSettingsProvider)->scale(), 1.0);
    }

    // Texts the controller builds itself must follow a live language change. No scale is edited,
    // yet lookChanged has to fire so that a view reads the translated label again.
    void liveLanguageRetextsTheLabels()
    {
        start();
        openDialog();
        QSignalSpy look(dialog.get(), &KdsSettingsController::lookChanged);
        dialog->setLanguage("ru");
        QVERIFY(!look.isEmpty());
        QCOMPARE(dialog->scaleLabel(), QStringLiteral("Авто"));
        dialog->toggleStation("hot");
        // The footer stays quiet on the stations tab, so another tab is needed to see the message.
        dialog->setTab("orders");
        QCOMPARE(dialog->footerMessage(), QStringLiteral("Выберите хотя бы один цех — иначе доска не загрузится"));
    }

    // A write that cannot reach the disk: the message, the edits kept, what
    // this Apply had stored put back, the file as it was, and a second Apply
    // that works once the disk does.
    void failingWriteKeepsEditsAndPutsBack_data()
    {
        QTest::addColumn<bool>("changeStations");
        // The rows differ in what Apply stores first: the station list when it changed, otherwise
        // the board settings. That decides which put-back warning is expected.
        QTest::newRow("stations and statuses") << true;
        QTest::newRow("statuses only") << false;
    }
    void failingWriteKeepsEditsAndPutsBack()
    {
        QFETCH(bool, changeStations);
        // A value that differs from the default, so putting back the earlier settings cannot be
        // confused with falling back to the defaults.
        start({{"kds.board.settings.v1", R"({"showNote":false})"}});
        QFile stored(prefsPath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray original = stored.readAll();
        stored.close();
        QSignalSpy closed(dialog.get(), &KdsSettingsController::closed);
        openDialog();
        if (changeStations)
            dialog->toggleStation("cold");
        dialog->toggleVisibleStatus("READY");
        dialog->setScale(1.5);

        // Root ignores a read-only folder; nobody can create a folder where a
        // file stands, so the preference folder is swapped for a file.
        const QString kept = dir.filePath("prefs-kept");
        // Renamed and not deleted, so the original file survives untouched and can be compared
        // byte for byte later.
        QVERIFY(QDir().rename(prefsFolder(), kept));
        QFile blocker(prefsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // The write of this Apply and the write putting it back both fail:
        // one warning for the outage, one for what could not be put back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences could not be saved"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings not applied"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(changeStations ? "could not put back the station list"
                                                                             : "could not put back the board settings"));
        dialog->apply();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 10'000));
        QVERIFY(closed.isEmpty());
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->footerMessage(), QStringLiteral("Could not save — nothing was changed"));
        // A failure must not lock the dialog, or the second try below would be impossible.
        QVERIFY(dialog->canApply());
        // The edits stay in the dialog...
        QCOMPARE(dialog->editedGroups(), (changeStations ? QStringList{"hot", "cold"} : QStringList{"hot"}));
        QVERIFY(!dialog->draft().visibleStatuses.contains(KitchenItemStatus::ready));
        QCOMPARE(dialog->look().scale, 1.5);
        // ...and the application is as it was at open.
        QCOMPARE(container->read(connectionConfigProvider)->selectedKdsGroupIds(), QStringList{"hot"});
        QCOMPARE(container->read(kdsBoardSettingsProvider)->settings().toJson(),
                 KdsBoardSettings::fromStoredText(QStringLiteral(R"({"showNote":false})")).toJson());
        QCOMPARE(container->read(menuSettingsProvider)->scale(), 1.0);
        // The board is asked only after a successful write, so a failed Apply must not reach it.
        QVERIFY(api->calls.isEmpty());

        // The blocking file has to go first, because a rename does not replace an existing target.
        QVERIFY(QFile::remove(prefsFolder()));
        QVERIFY(QDir().rename(kept, prefsFolder()));
        QFile after(prefsPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Checked before the second Apply, which changes the file.
        QCOMPARE(after.readAll(), original);
        after.close();

        // The cook tries again once the disk takes writes.
        dialog->apply();
        // Only a changed station list leads to a board request, and that request must be answered
        // before the dialog closes.
        if (changeStations) {
            QVERIFY(QTest::qWaitFor([&] { return feedRequested("hot,cold"); }, 10'000));
            api->feeds.last().complete(BoardData::feed({}));
        }
        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, 10'000));
        QCOMPARE(dialog->footerMessage(), QString());
        // The edit made before the failure is what gets stored: scale 1.5, with the dish scale at
        // its unedited 1.
        QCOMPARE(storedFile().value("menu_settings_v2").toString(), QStringLiteral(R"({"scale":1.5,"dishScale":1})"));
    }

    // When the server does not deliver the list, the dialog must neither lose the stored stations
    // nor block Apply.
    void stationListFailureLeavesTheSelectionAlone()
    {
        start();
        // Makes the simulator fail every request. It is set before opening, because that is when
        // the list is fetched.
        sim->setErrorRate(100);
        openDialog();
        QCOMPARE(dialog->stationsStatus(), QStringLiteral("error"));
        QCOMPARE(dialog->stationTiles()->rowCount(), 0);
        // With no list to select from, the tap is ignored; emptying the selection here would
        // disable Apply.
        dialog->tapAllStations();
        QCOMPARE(dialog->editedGroups(), QStringList{"hot"});
        QVERIFY(dialog->canApply());
        dialog->cancel();
        // Each opening fetches the list again.
        sim->clearFaults();
        openDialog();
        QCOMPARE(dialog->stationsStatus(), QStringLiteral("data"));
    }
};

// Runs without a GUI application, which is enough because the controller is tested without a view.
// The moc include after it is needed since a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstKdsSettingsDialog)
#include "tst_kds_settings_dialog.moc"
