/*
 * Checks the board settings on their way from stored JSON text to a settings value, through the
 * questions the board asks of it, and back to text. Most expectations are built as the defaults
 * plus a few named changes and compared through toJson, so one text comparison covers the whole
 * record. The parsing and predicate tests need no store, while the notifier and provider tests
 * each open a preference file in their own temporary folder. There an update is published first
 * and written later, so a test waits for the write before it opens the file again.
 */
#include "features/preferences/KdsBoardSettings.h"

#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::failureOf;
using TestSupport::waitFor;

using Changes = KdsBoardSettings::Changes;
using Statuses = OrderedSet<KitchenItemStatus>;
using Modes = OrderedSet<OrderType>;

namespace {
// Lets a row name only the fields that differ. A change to the defaults then moves the expectation
// along with it, leaving defaultsAreStoredInMemberOrder as the place where the default values are
// spelled out.
KdsBoardSettings defaultsWith(const Changes &changes)
{
    return KdsBoardSettings::defaults().copyWith(changes);
}
} // namespace

// There is no init() and no member state: tests that need a store create the folder first and the
// store second, so the store is gone before the folder is removed.
class TestSettingsBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAreStoredInMemberOrder();
    void loading_data();
    void loading();
    void storedFormRoundTrips_data();
    void storedFormRoundTrips();
    void copyWithKeepsOmittedFields();
    void predicates();
    void notifierBuildsFromTheStore();
    void updatePublishesThenAwaitsTheWrite();
    void emptySetsAreStoredAsIsAndReadBackAsAll();
    void failedWriteReachesTheCaller();
    void providerKeepsOneHolder();
};

// Fixes the exact stored text, order of members included. The two raw strings are joined by the
// compiler into one line without a space between them.
void TestSettingsBoard::defaultsAreStoredInMemberOrder()
{
    QCOMPARE(KdsBoardSettings::defaults().toJson(),
             R"({"serviceModes":["dineIn","takeaway","delivery"],"visibleStatuses":["PENDING","COOKING","READY"],)"
             R"("recallableStatuses":["COOKING","READY"],"showPlace":true,"showLabel":true,"showGuestCount":true,)"
             R"("showWaiter":true,"showNote":true,"showCustomer":false,"itemSort":"firedAt"})");
    // QJsonObject compares without regard to member order, so this checks that toMap and toJson
    // hold the same values, while the text comparison above checks the order.
    QCOMPARE(KdsBoardSettings::defaults().toMap(),
             QJsonDocument::fromJson(KdsBoardSettings::defaults().toJson().toUtf8()).object());
}

void TestSettingsBoard::loading_data()
{
    // An optional keeps "no such key in the store" apart from a stored empty text; both are
    // expected to give the defaults, but they arrive by different routes.
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<KdsBoardSettings>("expected");
    const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const KdsBoardSettings d = KdsBoardSettings::defaults();

    QTest::newRow("nothing stored") << std::optional<QString>() << d;
    QTest::newRow("empty text") << text("") << d;
    QTest::newRow("empty object") << text("{}") << d;
    QTest::newRow("not JSON") << text("{serviceModes:") << d;
    QTest::newRow("JSON array") << text(R"(["takeaway"])") << d;
    QTest::newRow("JSON string") << text(R"("x")") << d;
    // The service modes and showCustomer are valid here, yet they are lost as well: one flag of
    // the wrong type turns the whole record into the defaults. A wrong type in a list or in
    // itemSort costs only that field.
    QTest::newRow("show flag as string rejects the whole record")
        << text(R"({"serviceModes":["takeaway"],"showCustomer":true,"showPlace":"yes"})") << d;
    QTest::newRow("show flag as number rejects the whole record") << text(R"({"itemSort":"name","showNote":0})") << d;
    // A null flag is treated like a missing one and does not reject the record, so showPlace stays
    // true while the two real booleans are taken.
    QTest::newRow("null and missing flags take their defaults")
        << text(R"({"showPlace":null,"showCustomer":true,"showWaiter":false})")
        << defaultsWith({.showWaiter = false, .showCustomer = true});

    // Of the four elements "TAKEAWAY" and "pickup" match no name and are dropped, and the second
    // "takeaway" adds nothing, which leaves the single mode takeaway.
    QTest::newRow("service modes: exact names only, duplicates collapse")
        << text(R"({"serviceModes":["takeaway","TAKEAWAY","pickup","takeaway"]})")
        << defaultsWith({.serviceModes = Modes{OrderType::takeaway}});
    // A repeated element keeps its first position: delivery, dineIn, delivery becomes delivery,
    // dineIn rather than the order of the defaults.
    QTest::newRow("service modes keep their order")
        << text(R"({"serviceModes":["delivery","dineIn","delivery"]})")
        << defaultsWith({.serviceModes = Modes{OrderType::delivery, OrderType::dineIn}});
    // When no element survives, the field falls back to its default, just as for an empty array,
    // so a stored list cannot hide all orders after a restart.
    QTest::newRow("service modes: nothing parses") << text(R"({"serviceModes":["pickup",1,null]})") << d;
    QTest::newRow("service modes: empty array") << text(R"({"serviceModes":[]})") << d;
    QTest::newRow("service modes: not an array") << text(R"({"serviceModes":"takeaway"})") << d;

    QTest::newRow("statuses ignore case")
        << text(R"({"visibleStatuses":["ready","Cooking"]})")
        << defaultsWith({.visibleStatuses = Statuses{KitchenItemStatus::ready, KitchenItemStatus::cooking}});
    // Statuses are read differently from service modes: unknown text becomes pending instead of
    // being dropped. A list holding only "served" therefore gives a set with pending in it, not
    // the default set.
    QTest::newRow("unknown status text is pending")
        << text(R"({"visibleStatuses":["served"]})")
        << defaultsWith({.visibleStatuses = Statuses{KitchenItemStatus::pending}});
    // The number 7 also turns into pending and keeps its place ahead of ready.
    QTest::newRow("non-text status element is pending")
        << text(R"({"visibleStatuses":[7,"READY"]})")
        << defaultsWith({.visibleStatuses = Statuses{KitchenItemStatus::pending, KitchenItemStatus::ready}});
    QTest::newRow("visible statuses: empty array") << text(R"({"visibleStatuses":[]})") << d;
    QTest::newRow("visible statuses: object") << text(R"({"visibleStatuses":{"a":1}})") << d;

    // The one list where empty has a meaning of its own: nothing may be recalled. Falling back to
    // the default here would bring back cooking and ready against the stored choice.
    QTest::newRow("recallable: empty array means none")
        << text(R"({"recallableStatuses":[]})") << defaultsWith({.recallableStatuses = Statuses{}});
    // Only a real array counts. A lone string, or null in the next row, keeps the default cooking
    // and ready rather than meaning none.
    QTest::newRow("recallable: a string, not an array") << text(R"({"recallableStatuses":"COOKING"})") << d;
    QTest::newRow("recallable: null") << text(R"({"recallableStatuses":null})") << d;
    // Both spellings parse to ready, and the set keeps it once.
    QTest::newRow("recallable: parsed")
        << text(R"({"recallableStatuses":["READY","ready"]})")
        << defaultsWith({.recallableStatuses = Statuses{KitchenItemStatus::ready}});

    // Sort names are matched exactly, unlike statuses, so "Name" falls back to the default
    // firedAt.
    QTest::newRow("item sort: case matters") << text(R"({"itemSort":"Name"})") << d;
    QTest::newRow("item sort: name") << text(R"({"itemSort":"name"})") << defaultsWith({.itemSort = KdsItemSort::name});
    QTest::newRow("item sort: status")
        << text(R"({"itemSort":"status"})") << defaultsWith({.itemSort = KdsItemSort::status});
    QTest::newRow("item sort: not text") << text(R"({"itemSort":1})") << d;

    QTest::newRow("foreign members are ignored")
        << text(R"({"showLabel":false,"extra":[1,2],"serviceModes":["dineIn"]})")
        << defaultsWith({.serviceModes = Modes{OrderType::dineIn}, .showLabel = false});
}

// Comparing the stored texts checks all ten fields at once, along with the order inside the sets,
// and a failure prints both texts.
void TestSettingsBoard::loading()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(KdsBoardSettings, expected);
    QCOMPARE(KdsBoardSettings::fromStoredText(stored).toJson(), expected.toJson());
}

void TestSettingsBoard::storedFormRoundTrips_data()
{
    QTest::addColumn<KdsBoardSettings>("settings");
    QTest::newRow("defaults") << KdsBoardSettings::defaults();
    // Each value differs from its default, so a field forgotten on the way out or in would come
    // back as the default and fail. The recallable set can be empty here because it survives
    // reading; an empty serviceModes or visibleStatuses would return as the default set.
    QTest::newRow("every field changed")
        << defaultsWith({.serviceModes = Modes{OrderType::delivery, OrderType::takeaway},
                         .visibleStatuses = Statuses{KitchenItemStatus::ready},
                         .recallableStatuses = Statuses{},
                         .showPlace = false,
                         .showLabel = false,
                         .showGuestCount = false,
                         .showWaiter = false,
                         .showNote = false,
                         .showCustomer = true,
                         .itemSort = KdsItemSort::status});
}

void TestSettingsBoard::storedFormRoundTrips()
{
    QFETCH(KdsBoardSettings, settings);
    // Decoding the text must give the same object as toMap, and fromMap must rebuild the same text
    // from it, so both written forms and the reader are held together.
    const QJsonObject decoded = QJsonDocument::fromJson(settings.toJson().toUtf8()).object();
    QCOMPARE(decoded, settings.toMap());
    QCOMPARE(KdsBoardSettings::fromMap(decoded).toJson(), settings.toJson());
}

void TestSettingsBoard::copyWithKeepsOmittedFields()
{
    // The base carries two values that are not defaults. A copyWith that started from the defaults
    // instead of from the base would lose them and be caught.
    const KdsBoardSettings base = defaultsWith({.showCustomer = true, .itemSort = KdsItemSort::name});
    const KdsBoardSettings next = base.copyWith({.showPlace = false});
    QCOMPARE(next.toJson(), defaultsWith({.showPlace = false, .showCustomer = true, .itemSort = KdsItemSort::name}).toJson());
    // The copy is a new value; the one it was made from must keep its own showPlace.
    QCOMPARE(base.showPlace, true);
}

void TestSettingsBoard::predicates()
{
    const KdsBoardSettings d = KdsBoardSettings::defaults();
    for (OrderType t : kAllOrderTypes)
        QVERIFY(d.showsOrderType(t));
    QVERIFY(d.showsStatus(KitchenItemStatus::pending));
    // The default recallable set is cooking and ready, so pending is refused here simply because
    // it is not in the set.
    QVERIFY(!d.canRevertFrom(KitchenItemStatus::pending));
    QVERIFY(d.canRevertFrom(KitchenItemStatus::cooking));
    QVERIFY(d.canRevertFrom(KitchenItemStatus::ready));

    // One value in each set, so each predicate has to answer from its own field instead of saying
    // yes to all.
    const KdsBoardSettings narrow = defaultsWith({.serviceModes = Modes{OrderType::takeaway},
                                                  .visibleStatuses = Statuses{KitchenItemStatus::ready},
                                                  .recallableStatuses = Statuses{KitchenItemStatus::ready}});
    QVERIFY(!narrow.showsOrderType(OrderType::dineIn));
    QVERIFY(narrow.showsOrderType(OrderType::takeaway));
    QVERIFY(!narrow.showsStatus(KitchenItemStatus::cooking));
    QVERIFY(narrow.showsStatus(KitchenItemStatus::ready));
    QVERIFY(!narrow.canRevertFrom(KitchenItemStatus::cooking));

    // Empty sets as the settings dialog may store them: everything shows.
    const KdsBoardSettings empty = defaultsWith({.serviceModes = Modes{}, .visibleStatuses = Statuses{}});
    for (OrderType t : kAllOrderTypes)
        QVERIFY(empty.showsOrderType(t));
    for (KitchenItemStatus s : kAllKitchenItemStatuses)
        QVERIFY(empty.showsStatus(s));

    // Built through fromMap to show that an empty array read from storage still means none. The
    // fields missing from the object take their defaults.
    const KdsBoardSettings none = KdsBoardSettings::fromMap(QJsonObject{{"recallableStatuses", QJsonArray{}}});
    for (KitchenItemStatus s : kAllKitchenItemStatuses)
        QVERIFY(!none.canRevertFrom(s));

    const KdsBoardSettings withPending =
        KdsBoardSettings::fromMap(QJsonObject{{"recallableStatuses", QJsonArray{"PENDING", "COOKING"}}});
    // Pending is kept in the set as stored, yet canRevertFrom refuses it all the same. A caller
    // has to ask the predicate, as looking into the set would give the wrong answer for pending.
    QVERIFY(withPending.recallableStatuses.contains(KitchenItemStatus::pending));
    QVERIFY(!withPending.canRevertFrom(KitchenItemStatus::pending));
    QVERIFY(withPending.canRevertFrom(KitchenItemStatus::cooking));
}

void TestSettingsBoard::notifierBuildsFromTheStore()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    (void)store->setString("kds.board.settings.v1", R"({"itemSort":"name","showPlace":false})");
    // The constructor reads the store, with no flush before it: a value just set is already
    // visible to getString and to a new notifier on the same store.
    KdsBoardSettingsNotifier notifier(*store);
    QCOMPARE(notifier.settings().toJson(), defaultsWith({.showPlace = false, .itemSort = KdsItemSort::name}).toJson());

    // A bad stored text gives the defaults and stays stored until the next update.
    (void)store->setString("kds.board.settings.v1", "{oops");
    KdsBoardSettingsNotifier fallback(*store);
    QCOMPARE(fallback.settings().toJson(), KdsBoardSettings::defaults().toJson());
    // Falling back must not overwrite the unreadable text, so building a notifier here leaves the
    // stored value alone.
    QCOMPARE(store->getString("kds.board.settings.v1"), std::optional<QString>("{oops"));
}

void TestSettingsBoard::updatePublishesThenAwaitsTheWrite()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    KdsBoardSettingsNotifier notifier(*store);
    QSignalSpy changed(&notifier, &KdsBoardSettingsNotifier::settingsChanged);

    const KdsBoardSettings next = defaultsWith({.showCustomer = true, .itemSort = KdsItemSort::status});
    const QFuture<void> write = notifier.update(next);
    // Checked before anything waits for the write, so the signal and the new value have to come
    // from within update() itself and not from the finished future.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(notifier.settings().toJson(), next.toJson());
    QVERIFY(waitFor(write));
    // A finished future may also carry an error, so being done is not enough; no StorageFailure
    // may be in it.
    QVERIFY(!failureOf<StorageFailure>(write));

    // A second store on the same path reads the file afresh, which proves the text reached the
    // disk and not just the first store's memory.
    auto reopened = PreferenceStore::open(store->filePath());
    QCOMPARE(reopened->getString("kds.board.settings.v1"), std::optional<QString>(next.toJson()));
    QCOMPARE(KdsBoardSettingsNotifier(*reopened).settings().toJson(), next.toJson());
}

void TestSettingsBoard::emptySetsAreStoredAsIsAndReadBackAsAll()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    KdsBoardSettingsNotifier notifier(*store);
    const KdsBoardSettings empty =
        defaultsWith({.serviceModes = Modes{}, .visibleStatuses = Statuses{}, .recallableStatuses = Statuses{}});
    QVERIFY(waitFor(notifier.update(empty)));
    // The running notifier holds the empty set as given. The change to the full default happens
    // only on reading, so the value in use and the value after a restart differ in form.
    QCOMPARE(notifier.settings().serviceModes.size(), 0);
    const QJsonObject stored =
        QJsonDocument::fromJson(store->getString("kds.board.settings.v1").value_or("").toUtf8()).object();
    // A missing member would give an undefined value here, so this also proves that the empty
    // arrays were written and not left out.
    QCOMPARE(stored.value("serviceModes"), QJsonValue(QJsonArray{}));
    QCOMPARE(stored.value("visibleStatuses"), QJsonValue(QJsonArray{}));

    // A new notifier on the same store goes through parsing again: the two display sets come back
    // as their defaults, while the recallable set stays empty.
    const KdsBoardSettings readBack = KdsBoardSettingsNotifier(*store).settings();
    QCOMPARE(readBack.serviceModes, KdsBoardSettings::defaults().serviceModes);
    QCOMPARE(readBack.visibleStatuses, KdsBoardSettings::defaults().visibleStatuses);
    QCOMPARE(readBack.recallableStatuses, Statuses{});
}

void TestSettingsBoard::failedWriteReachesTheCaller()
{
    QTemporaryDir dir;
    // A plain file takes the name that the store's path needs as a folder, so the folder cannot be
    // created and the write has to fail.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = PreferenceStore::open(dir.filePath("blocker/p.json"));
    KdsBoardSettingsNotifier notifier(*store);
    // Must be announced before the write starts. Qt Test also fails the test if the expected
    // message never arrives, so this checks the logging as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences could not be saved"));
    const KdsBoardSettings next = defaultsWith({.showNote = false});
    const QFuture<void> write = notifier.update(next);
    QVERIFY(waitFor(write));
    QVERIFY(failureOf<StorageFailure>(write).has_value());
    // The new value stays in use although it was not saved; the failure is reported through the
    // future and nothing is rolled back.
    QCOMPARE(notifier.settings().toJson(), next.toJson());
}

void TestSettingsBoard::providerKeepsOneHolder()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    AppContainer container;
    // The override has to be in place before the first read, which builds the settings holder on
    // top of this store. The container is declared after the store and so is destroyed before it.
    container.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    auto holder = container.read(kdsBoardSettingsProvider);
    // The second read has to return the same holder, otherwise two parts of the program could show
    // different settings.
    QCOMPARE(container.read(kdsBoardSettingsProvider), holder);
    QCOMPARE(holder->settings().toJson(), KdsBoardSettings::defaults().toJson());
}

QTEST_GUILESS_MAIN(TestSettingsBoard)
#include "tst_settings_board.moc"
