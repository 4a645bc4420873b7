/*
 * Checks the two text scales and the theme mode, from reading their stored keys to publishing and
 * saving a change. Each value is held by a notifier that reads the preference store when it is
 * built, publishes an update at once and leaves the write to finish later. For that reason the
 * tests flush the store before they open the file a second time. The arithmetic that turns a
 * window width and the user's scale into the final scale is tested apart, without a store.
 */
#include "features/preferences/MenuSettings.h"
#include "features/preferences/ThemeModeNotifier.h"

#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using TestSupport::waitFor;

namespace {
// Only the failed write test uses this list; it empties it before installing the handler.
QStringList capturedWarnings;
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        capturedWarnings.append(message);
}

// A store whose folder cannot be created: every write fails.
std::unique_ptr<PreferenceStore> unwritableStore(const QTemporaryDir &dir)
{
    // An ordinary file is put where the store expects a folder. A null result means that even this
    // file could not be created, which the caller has to check before using the store.
    QFile blocker(dir.filePath("blocker"));
    if (!blocker.open(QIODevice::WriteOnly))
        return nullptr;
    blocker.close();
    return PreferenceStore::open(dir.filePath("blocker/p.json"));
}
} // namespace

// The folder is declared before the store, so the store is destroyed first, while its folder still
// exists.
class TestSettingsDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void loadingDisplaySettings_data();
    void loadingDisplaySettings();
    void fromJsonRejectsUnreadableText_data();
    void fromJsonRejectsUnreadableText();
    void clampDishScale_data();
    void clampDishScale();
    void storedFormAndCopies();
    void updatePublishesClampedAndStores();
    void updateWithAFailedWriteKeepsThePublishedValue();

    void resolveScale_data();
    void resolveScale();

    void themeModeAtStart_data();
    void themeModeAtStart();
    void setModePublishesAtOnceAndStores();
    void providersKeepOneHolderEach();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};

// Runs before each data row too, so a key stored by one row cannot change what the next row reads.
void TestSettingsDisplay::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
}

void TestSettingsDisplay::loadingDisplaySettings_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("dishScale");
    const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    QTest::newRow("nothing stored") << std::optional<QString>() << 1.0 << 1.0;
    QTest::newRow("scale only") << text(R"({"scale": 1.5})") << 1.5 << 1.0;
    // The dish scale is held between 0.85 and 1.6 on reading, so 3 becomes 1.6 and the 0.5 of the
    // next row becomes 0.85.
    QTest::newRow("dish scale above range") << text(R"({"dishScale": 3})") << 1.0 << 1.6;
    QTest::newRow("dish scale below range") << text(R"({"dishScale": 0.5})") << 1.0 << 0.85;
    // The general scale has no such range: 5 is taken as it is, and resolveScale passes it on
    // unchanged too.
    QTest::newRow("scale not held in a range") << text(R"({"scale": 5})") << 5.0 << 1.0;
    // One member of the wrong type discards both: the valid dish scale of 1.2 is lost along with
    // the text, and both scales return to 1.0. The next row shows the same the other way round
    // with a valid 0.8.
    QTest::newRow("scale as text") << text(R"({"scale": "big", "dishScale": 1.2})") << 1.0 << 1.0;
    QTest::newRow("dish scale as boolean") << text(R"({"scale": 0.8, "dishScale": true})") << 1.0 << 1.0;
    // A null member counts as missing and takes its default without rejecting the record.
    QTest::newRow("null members") << text(R"({"scale": null, "dishScale": null})") << 1.0 << 1.0;
    QTest::newRow("both set") << text(R"({"scale": 0.9, "dishScale": 1.25})") << 0.9 << 1.25;
    QTest::newRow("not JSON") << text("scale=2") << 1.0 << 1.0;
    QTest::newRow("empty text") << text("") << 1.0 << 1.0;
    QTest::newRow("JSON array") << text("[1.5]") << 1.0 << 1.0;
}

void TestSettingsDisplay::loadingDisplaySettings()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(double, scale);
    QFETCH(double, dishScale);
    // With no stored value the key is never set, so the row tests a missing key and not an empty
    // text.
    if (stored)
        (void)m_store->setString("menu_settings_v2", *stored);
    MenuSettingsNotifier notifier(*m_store);
    QCOMPARE(notifier.scale(), scale);
    QCOMPARE(notifier.dishScale(), dishScale);
}

// The same kind of input that makes the notifier fall back to 1.0 makes fromJson throw. A direct
// caller of fromJson has to be ready for MenuSettingsFormatError.
void TestSettingsDisplay::fromJsonRejectsUnreadableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not JSON") << "{";
    // Valid JSON by itself is not enough; a bare number at the top level is refused as well.
    QTest::newRow("number") << "1.5";
    QTest::newRow("scale as text") << R"({"scale":"big"})";
    QTest::newRow("dish scale as object") << R"({"dishScale":{}})";
}

void TestSettingsDisplay::fromJsonRejectsUnreadableText()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(MenuSettingsFormatError, MenuSettings::fromJson(text));
}

void TestSettingsDisplay::clampDishScale_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << 1.2 << 1.2;
    // Both edges belong to the range and come back unchanged.
    QTest::newRow("low edge") << 0.85 << 0.85;
    QTest::newRow("high edge") << 1.6 << 1.6;
    QTest::newRow("below") << 0.1 << 0.85;
    QTest::newRow("above") << 9.0 << 1.6;
    // A value that is not a number goes to the neutral 1.0 and not to an edge. It fails each
    // comparison, so limits alone would not catch it.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
}

void TestSettingsDisplay::clampDishScale()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(MenuSettings::clampDishScale(x), expected);
}

void TestSettingsDisplay::storedFormAndCopies()
{
    const MenuSettings settings{1.25, 0.9};
    // The text is compared in full, so the order of the members, scale before dishScale, is part
    // of what is stored.
    QCOMPARE(settings.toJson(), R"({"scale":1.25,"dishScale":0.9})");
    QCOMPARE(settings.toMap().value("dishScale").toDouble(), 0.9);
    const MenuSettings read = MenuSettings::fromJson(settings.toJson());
    QCOMPARE(read.scale, 1.25);
    QCOMPARE(read.dishScale, 0.9);
    // Only the dish scale is named, so the scale of 1.25 has to be carried over from the original.
    const MenuSettings copy = settings.copyWith({.dishScale = 1.5});
    QCOMPARE(copy.scale, 1.25);
    QCOMPARE(copy.dishScale, 1.5);
}

void TestSettingsDisplay::updatePublishesClampedAndStores()
{
    MenuSettingsNotifier notifier(*m_store);
    QSignalSpy changed(&notifier, &MenuSettingsNotifier::settingsChanged);
    // Here the range is applied on update as well: the dish scale of 2.0 is published as 1.6,
    // while 1.4 passes through.
    notifier.update(MenuSettings{1.4, 2.0});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(notifier.scale(), 1.4);
    QCOMPARE(notifier.dishScale(), 1.6);
    QVERIFY(waitFor(m_store->flush()));
    auto reopened = PreferenceStore::open(m_store->filePath());
    MenuSettingsNotifier again(*reopened);
    // The reopened store would clamp a stored 2.0 as well, so these lines prove that the values
    // survive a restart, not which number the file holds.
    QCOMPARE(again.scale(), 1.4);
    QCOMPARE(again.dishScale(), 1.6);
}

void TestSettingsDisplay::updateWithAFailedWriteKeepsThePublishedValue()
{
    auto store = unwritableStore(*m_dir);
    QVERIFY(store);
    MenuSettingsNotifier notifier(*store);
    capturedWarnings.clear();
    // From here until the handler is put back, messages go to the list, so the count below covers
    // the update and the handling of its failure.
    const auto previous = qInstallMessageHandler(captureWarnings);
    notifier.update(MenuSettings{1.2, 1.1});
    // Runs the event loop until the store has counted its failed write, since update() returns
    // before the outcome is known.
    const bool logged = QTest::qWaitFor([&] { return store->failedWrites() == 1; });
    QCoreApplication::processEvents(); // the holder's own handling of the failure
    qInstallMessageHandler(previous);
    // Checked only after the old handler is back, because a failing QVERIFY leaves the function at
    // once.
    QVERIFY(logged);
    // The store's one warning; the holder does not repeat it.
    QCOMPARE(capturedWarnings.size(), 1);
    QVERIFY(capturedWarnings.first().contains("preferences could not be saved"));
    QCOMPARE(notifier.scale(), 1.2);
    QCOMPARE(notifier.dishScale(), 1.1);
}

void TestSettingsDisplay::resolveScale_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("userScale");
    QTest::addColumn<double>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1366 / 1920 is about 0.71, but the automatic scale does not go below 1.0, so small windows
    // are not shrunk.
    QTest::newRow("auto, small window") << 1366.0 << 1.0 << 1.0;
    QTest::newRow("auto, 1920") << 1920.0 << 1.0 << 1.0;
    QTest::newRow("auto, just below 1920") << 1919.0 << 1.0 << 1.0;
    // Above 1920 the scale grows with the width: 2560 / 1920 is about 1.33, and 2880 / 1920 gives
    // 1.5 in the next row.
    QTest::newRow("auto, 2560") << 2560.0 << 1.0 << 2560.0 / 1920.0;
    QTest::newRow("auto, 2880") << 2880.0 << 1.0 << 1.5;
    // 3072 / 1920 is exactly 1.6, the upper limit. A width of 3840 would give 2.0 and is held to
    // the same 1.6.
    QTest::newRow("auto, 3072") << 3072.0 << 1.0 << 1.6;
    QTest::newRow("auto, 3840") << 3840.0 << 1.0 << 1.6;
    QTest::newRow("auto, no window yet") << 0.0 << 1.0 << 1.0;
    // A user scale within 0.001 of 1.0 means automatic, so 1.0005 gives the 1.6 of the window.
    // 1.002 lies outside that margin and is used as it stands.
    QTest::newRow("1.0005 counts as auto") << 3840.0 << 1.0005 << 1.6;
    QTest::newRow("0.9995 counts as auto") << 2880.0 << 0.9995 << 1.5;
    QTest::newRow("1.002 does not") << 3840.0 << 1.002 << 1.002;
    QTest::newRow("user 0.8, small") << 1366.0 << 0.8 << 0.8;
    // A scale chosen by the user replaces the automatic one and is not multiplied with it: 0.8
    // stays 0.8 even at a width of 3840.
    QTest::newRow("user 0.8, large") << 3840.0 << 0.8 << 0.8;
    QTest::newRow("user 5 unchanged") << 1366.0 << 5.0 << 5.0;
    QTest::newRow("not a number is auto") << 2880.0 << nan << 1.5;
}

void TestSettingsDisplay::resolveScale()
{
    QFETCH(double, width);
    QFETCH(double, userScale);
    QFETCH(double, expected);
    QCOMPARE(KdsSettings::resolveScale(width, userScale), expected);
    // For rows that mean automatic, autoScale must give the same result by itself. The separate
    // test for a NaN is needed because comparing its distance from 1.0 is always false.
    if (std::abs(userScale - 1.0) <= 0.001 || std::isnan(userScale))
        QCOMPARE(KdsSettings::autoScale(width), expected);
}

// The stored numbers are 0 for system, 1 for light and 2 for dark. Until the migrated flag is
// true, a start switches to light once and stores 1, whatever was there before.
void TestSettingsDisplay::themeModeAtStart_data()
{
    QTest::addColumn<std::optional<bool>>("migrated");
    QTest::addColumn<std::optional<int>>("stored");
    QTest::addColumn<ThemeMode>("expected");
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("first start ever") << std::optional<bool>() << std::optional<int>() << ThemeMode::light << 1;
    QTest::newRow("older dark, not migrated") << std::optional<bool>() << std::optional<int>(2) << ThemeMode::light << 1;
    // A flag stored as false counts the same as no flag at all, so the system mode is replaced by
    // light.
    QTest::newRow("older system, flag false") << std::optional<bool>(false) << std::optional<int>(0) << ThemeMode::light
                                             << 1;
    QTest::newRow("migrated, dark") << std::optional<bool>(true) << std::optional<int>(2) << ThemeMode::dark << 2;
    QTest::newRow("migrated, system") << std::optional<bool>(true) << std::optional<int>(0) << ThemeMode::system << 0;
    // An out-of-range number is brought to the nearest mode for use only: 7 acts as dark, yet 7
    // remains in the store.
    QTest::newRow("migrated, 7 held to dark") << std::optional<bool>(true) << std::optional<int>(7) << ThemeMode::dark
                                              << 7;
    QTest::newRow("migrated, -3 held to system")
        << std::optional<bool>(true) << std::optional<int>(-3) << ThemeMode::system << -3;
    // With the flag set and no mode stored, the start uses light without writing it. The -1 is the
    // test's own mark for "no value", and it differs from the -3 stored in the row before.
    QTest::newRow("migrated, none stored") << std::optional<bool>(true) << std::optional<int>() << ThemeMode::light << -1;
}

void TestSettingsDisplay::themeModeAtStart()
{
    QFETCH(std::optional<bool>, migrated);
    QFETCH(std::optional<int>, stored);
    QFETCH(ThemeMode, expected);
    QFETCH(int, storedAfter);
    // The keys have to be set before the notifier is built, since its constructor does the reading
    // and the switch.
    if (migrated)
        (void)m_store->setBool("kds.theme.lightDefault.migrated", *migrated);
    if (stored)
        (void)m_store->setInt("theme_mode", *stored);
    ThemeModeNotifier notifier(*m_store);
    QCOMPARE(notifier.mode(), expected);
    QCOMPARE(notifier.modeValue(), int(expected));
    // After any start the flag is set; the stored mode is only rewritten by the switch to light.
    QCOMPARE(m_store->getBool("kds.theme.lightDefault.migrated"), std::optional<bool>(true));
    QCOMPARE(m_store->getInt("theme_mode").value_or(-1), storedAfter);

    // The next start keeps what the first one settled on.
    QVERIFY(waitFor(m_store->flush()));
    // By now the flag is on disk, so this second start must not switch again; for the migrated
    // dark row it has to remain dark.
    auto reopened = PreferenceStore::open(m_store->filePath());
    QCOMPARE(ThemeModeNotifier(*reopened).mode(), expected);
}

void TestSettingsDisplay::setModePublishesAtOnceAndStores()
{
    ThemeModeNotifier notifier(*m_store);
    QSignalSpy changed(&notifier, &ThemeModeNotifier::modeChanged);
    notifier.setMode(ThemeMode::dark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(notifier.mode(), ThemeMode::dark);
    // 9 is held to 2, which is the dark mode already in use, so nothing changes and the signal
    // count stays at 1.
    notifier.setMode(9); // from QML: held within range
    QCOMPARE(notifier.mode(), ThemeMode::dark);
    QCOMPARE(changed.count(), 1);
    // Moves to the other end of the range, so the stored value checked below has to come from this
    // call and not from the earlier dark one.
    notifier.setMode(0);
    QCOMPARE(notifier.mode(), ThemeMode::system);
    QVERIFY(waitFor(m_store->flush()));
    auto reopened = PreferenceStore::open(m_store->filePath());
    QCOMPARE(reopened->getInt("theme_mode"), std::optional<int>(0));
    QCOMPARE(ThemeModeNotifier(*reopened).mode(), ThemeMode::system);
}

void TestSettingsDisplay::providersKeepOneHolderEach()
{
    AppContainer container;
    // Both holders are built from this one store, so the override must come before either provider
    // is read.
    container.overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
    auto menu = container.read(menuSettingsProvider);
    auto theme = container.read(themeModeProvider);
    QCOMPARE(container.read(menuSettingsProvider), menu);
    QCOMPARE(container.read(themeModeProvider), theme);
    // init() left the store empty, so this is a first start and light is the expected mode.
    QCOMPARE(theme->mode(), ThemeMode::light);
}

// Runs the tests under a QCoreApplication: no display is needed, but there is an event loop for
// the waits on writes.
QTEST_GUILESS_MAIN(TestSettingsDisplay)
#include "tst_settings_display.moc"
