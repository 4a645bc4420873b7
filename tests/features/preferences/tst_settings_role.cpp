// The screen role and the role chimes: what the preference file gives, and
// what a change stores.
#include "core/storage/PreferenceStore.h"
#include "features/preferences/KdsScreenRole.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::waitFor;

// The tests open a store in a temporary folder of their own and build the notifier on it, so no
// role or chime setting carries over from one row to the next.
class TestSettingsRole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roleFromFile_data();
    void roleFromFile();
    void roleChangeIsStoredBeforeItShows();
    void roleSurvivesRestart();
    void chimesFromFile_data();
    void chimesFromFile();
};

void TestSettingsRole::roleFromFile_data()
{
    // An invalid QVariant stands for a file without the entry, an int for a number where a name
    // belongs. The role column holds the role's name, not the enum value.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("role");
    QTest::newRow("none is the kitchen") << QVariant() << "kitchen";
    QTest::newRow("kitchen") << QVariant("kitchen") << "kitchen";
    QTest::newRow("expo") << QVariant("expo") << "expo";
    QTest::newRow("customer") << QVariant("customer") << "customer";
    QTest::newRow("unknown name is the kitchen") << QVariant("pass") << "kitchen";
    // Names are matched with their case: "Expo" is not "expo" and falls back to the kitchen like
    // any unknown name.
    QTest::newRow("another case is no role") << QVariant("Expo") << "kitchen";
    QTest::newRow("a number is no role") << QVariant(2) << "kitchen";
}

void TestSettingsRole::roleFromFile()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, role);
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    // The number goes in through setInt so that the store holds a real number. Written as the text
    // "2" it would merely test one more unknown name.
    if (stored.typeId() == QMetaType::Int)
        (void)store->setInt(KdsScreenRoleNotifier::storageKey, stored.toInt());
    else if (stored.isValid())
        (void)store->setString(KdsScreenRoleNotifier::storageKey, stored.toString());
    // The notifier is built after the entry is set and no load call follows, so the stored role
    // has to be there from construction.
    KdsScreenRoleNotifier holder(*store);
    QCOMPARE(kdsScreenRoleName(holder.role()), role);
}

void TestSettingsRole::roleChangeIsStoredBeforeItShows()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    KdsScreenRoleNotifier holder(*store);
    int changes = 0;
    connect(&holder, &KdsScreenRoleNotifier::roleChanged, this, [&] {
        ++changes;
        // Published only once the file holds it.
        QCOMPARE(store->getString(KdsScreenRoleNotifier::storageKey), QString("expo"));
    });
    const QFuture<void> done = holder.update(KdsScreenRole::expo);
    // The update has been asked for but not waited for, so the old role must still show. The new
    // one appears once the write is done, which the next line waits for.
    QCOMPARE(holder.role(), KdsScreenRole::kitchen);
    QVERIFY(waitFor(done));
    QCOMPARE(holder.role(), KdsScreenRole::expo);
    QCOMPARE(changes, 1);
    // The same role again changes nothing.
    QVERIFY(waitFor(holder.update(KdsScreenRole::expo)));
    // Updating to the role already held finishes normally but emits no signal, so the count stays
    // at 1.
    QCOMPARE(changes, 1);
}

void TestSettingsRole::roleSurvivesRestart()
{
    QTemporaryDir dir;
    {
        // The inner scope ends the first store and its notifier before the file is read, as a
        // restart would. The flush is waited for first, so that the role is on disk by then.
        auto store = PreferenceStore::open(dir.filePath("p.json"));
        KdsScreenRoleNotifier holder(*store);
        QVERIFY(waitFor(holder.update(KdsScreenRole::customer)));
        QVERIFY(waitFor(store->flush()));
    }
    QFile file(dir.filePath("p.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The key is spelled out here instead of taken from storageKey. A change to the constant would
    // lose the roles already saved on screens, and this comparison would fail.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("kds.screen.role").toString(), "customer");
    file.close();
    auto reopened = PreferenceStore::open(dir.filePath("p.json"));
    KdsScreenRoleNotifier again(*reopened);
    QCOMPARE(again.role(), KdsScreenRole::customer);
}

void TestSettingsRole::chimesFromFile_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("written");
    // The comparison is by text, so member order and number format count: a full volume is written
    // as 1. The two chimes differ in their default volume, 0.8 and 1.
    const QString defaults =
        R"({"orderReady":{"enabled":true,"volume":0.8},"pickupReady":{"enabled":true,"volume":1}})";
    QTest::newRow("none: both on") << QVariant() << defaults;
    QTest::newRow("not JSON: the defaults") << QVariant("loud") << defaults;
    QTest::newRow("an array: the defaults") << QVariant("[1,2]") << defaults;
    // The text "no" is not a boolean, so enabled falls back to true while the 0.3 beside it is
    // kept. The missing pickupReady volume becomes its default 1, and its stored false stays.
    QTest::newRow("each member on its own")
        << QVariant(R"({"orderReady":{"enabled":"no","volume":0.3},"pickupReady":{"enabled":false}})")
        << R"({"orderReady":{"enabled":true,"volume":0.3},"pickupReady":{"enabled":false,"volume":1}})";
    // Out-of-range volumes go to the nearest bound, not to the default: 7 becomes 1 where the
    // default is 0.8, and -2 becomes 0.
    QTest::newRow("a volume held within 0 to 1")
        << QVariant(R"({"orderReady":{"volume":7},"pickupReady":{"volume":-2}})")
        << R"({"orderReady":{"enabled":true,"volume":1},"pickupReady":{"enabled":true,"volume":0}})";
}

void TestSettingsRole::chimesFromFile()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, written);
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    // Chime settings are one JSON text inside a string entry, so malformed JSON can be stored like
    // any other text and is first judged when the settings are read.
    if (stored.isValid())
        (void)store->setString(KdsChimeSettings::storageKey, stored.toString());
    KdsChimeSettingsNotifier holder(*store);
    QCOMPARE(holder.settings().toJson(), written);
    // What it writes reads back the same.
    QCOMPARE(KdsChimeSettings::fromStoredText(holder.settings().toJson()), holder.settings());
}

QTEST_GUILESS_MAIN(TestSettingsRole)
#include "tst_settings_role.moc"
