/*
 * Checks the view that lays the lines of all tickets out as one list, each row keyed
 * "ticket/line". Most tests build a feed by hand and pass it to load(), which maps it and gives it
 * to the notifier; the controller then updates its rows and its body state, which the tests read
 * back. Settings reach the view through their own notifier, and time moves only when a test
 * advances the fake clock. init() builds everything anew for each test and data row, and cleanup()
 * takes it down from the view inwards.
 */
#include "BoardFixture.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/presentation/items/KdsItemsViewController.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace BoardData;
using Role = KdsLineFeedModel::Role;

namespace {

// Fake time starts at 12:00; tickets fire at 11:<minute>.
QDateTime at(int minute)
{
    // A line fired at(50) is ten minutes old at the start; with the twenty-minute target it shows
    // 10:00 left.
    return QDateTime(QDate(2026, 3, 14), QTime(11, minute));
}

// The line gets its own fire time, which may differ from that of its ticket.
KdsOrderItemDto firedLine(const QString &id, int minute, const QString &status = QStringLiteral("PENDING"))
{
    KdsOrderItemDto item = line(id, status);
    item.firedAt = at(minute);
    return item;
}

// The minute is the ticket's fire time and does not touch the lines. The number is set apart from
// it, so that tickets fired together can still be told apart when sorting.
KdsOrderDto ticket(const QString &id, int number, int minute, QList<KdsOrderItemDto> items)
{
    KdsOrderDto o = order(id, QStringLiteral("IN_PROGRESS"), std::move(items), minute);
    o.orderNumber = QString::number(number);
    return o;
}

// Looks the text up as the view does, so the expected tags hold in whatever language is current.
QString text(const char *key)
{
    return AppLocalizations::tr(QString::fromLatin1(key));
}

// Tests write just the settings they want to change. Text that is not valid JSON would give an
// empty map.
KdsBoardSettings settingsFrom(const QString &json)
{
    return KdsBoardSettings::fromMap(QJsonDocument::fromJson(json.toUtf8()).object());
}

} // namespace

// Lets a whole feed travel in a test data column, which needs the type to be known to QVariant.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(KdsFeedDto)

// The line feed: which rows a board gives, in which order and with what on
// them; the three states before rows; rows kept by key across refreshes.
class TestKdsItemsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void feeds_data();
    void feeds();
    void states_data();
    void states();
    void rowShowsTicketContext_data();
    void rowShowsTicketContext();
    void unchangedRefreshTouchesNoRow();
    void movedLineMovesItsRow();
    void clockChangesTimerRolesOnly();
    void retryRefreshesVisibly();

private:
    // Publishes the feed as a successful refresh does; the server's clock is ours.
    void load(KdsFeedDto feed)
    {
        // With the server's time equal to the fake clock there is no offset between the two, so
        // the timers come out exact.
        feed.serverTime = m_f->scheduler.now();
        // Goes straight to the notifier without a request, so no API answer has to be played for
        // it.
        m_f->notifier->applyFeed(KdsMapper::feedFromDto(feed, m_f->scheduler.now()));
        BoardFixture::settle();
    }
    QStringList keys() const
    {
        QStringList list;
        for (const KdsLineFeedEntry &e : m_view->feed().rows())
            list << e.key;
        return list;
    }
    // A missing row ends the whole run, since there is no entry to refer to. Tests call this anew
    // after each change instead of keeping the reference.
    const KdsLineFeedEntry &entry(const QString &key) const
    {
        const KdsLineFeedEntry *e = m_view->feed().find(key);
        if (!e)
            qFatal("no row %s", qPrintable(key));
        return *e;
    }

    // Declared in the order of need: each member uses those above it, so destruction in reverse
    // order is right even without cleanup().
    std::unique_ptr<BoardFixture> m_f;
    std::unique_ptr<KdsBoardSettingsNotifier> m_settings;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<KdsItemsViewController> m_view;
};

// Qt Test calls this before each test function and each of its data rows, so no row sees the
// settings or tickets of another.
void TestKdsItemsView::init()
{
    m_f = std::make_unique<BoardFixture>();
    m_settings = std::make_unique<KdsBoardSettingsNotifier>(*m_f->store);
    m_container = std::make_unique<AppContainer>();
    // The container only borrows these objects; they belong to this class and have to outlive it.
    m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_f->store));
    m_container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(m_f->scheduler));
    m_container->overrideWith(kdsNotifierProvider, borrowHolder(*m_f->notifier));
    m_container->overrideWith(kdsBoardSettingsProvider, borrowHolder(*m_settings));
    m_view = std::make_unique<KdsItemsViewController>();
    // Attached last, when all overrides are in place, so that the view finds the test's notifier
    // and clock.
    m_view->attach(m_container.get());
}

// The reverse of init(): the view lets go of the container before the container and the things it
// borrowed are destroyed.
void TestKdsItemsView::cleanup()
{
    m_view.reset();
    m_container.reset();
    m_settings.reset();
    m_f.reset();
}

// The keys and critical columns are checked for every row. The tags and timers are checked only
// for the keys they name, so an empty map there means "not looked at" and not "none".
void TestKdsItemsView::feeds_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<KdsFeedDto>("feed");
    QTest::addColumn<QStringList>("keys");
    // Per row key: its tags, its timer ("" for none) and whether the timer is red.
    QTest::addColumn<QVariantMap>("tags");
    QTest::addColumn<QVariantMap>("timers");
    QTest::addColumn<QStringList>("critical");

    // Oldest fire time first across tickets, then ticket number, then line id.
    QTest::newRow("fire order across tickets")
        << QString()
        << feed({ticket("a", 7, 45, {firedLine("a2", 45), firedLine("a1", 45)}),
                 ticket("b", 5, 45, {firedLine("b1", 45)}),
                 ticket("c", 9, 30, {firedLine("c1", 30, "COOKING"), firedLine("c2", 30, "READY")})})
        << QStringList{"c/c1", "c/c2", "b/b1", "a/a1", "a/a2"}
        << QVariantMap{{"a/a1", QStringList()}}
        << QVariantMap{{"b/b1", "05:00"}, {"c/c1", "-10:00"}, {"c/c2", "-10:00"}}
        // Thirty minutes on a twenty-minute target is late, but a ready line is never red.
        << QStringList{"c/c1"};

    // All three lines were fired together, so line ids decide the order: a1 is READY and drops
    // out, and a2 and a3 stay in that order whatever their status.
    QTest::newRow("hidden ready status")
        << R"({"visibleStatuses":["PENDING","COOKING"]})"
        << feed({ticket("a", 1, 50, {firedLine("a1", 50, "READY"), firedLine("a2", 50, "COOKING"),
                                    firedLine("a3", 50)})})
        << QStringList{"a/a2", "a/a3"} << QVariantMap() << QVariantMap() << QStringList();

    // A line routed to another station still gets its row but no countdown. The expected tags also
    // fix their order: foreign first, then takeaway.
    KdsOrderItemDto foreign = firedLine("a2", 50);
    foreign.routing = QStringLiteral("other");
    foreign.takeaway = true;
    QTest::newRow("other-station lines kept, untimed")
        << QString() << feed({ticket("a", 1, 50, {firedLine("a1", 50), foreign})})
        << QStringList{"a/a1", "a/a2"}
        << QVariantMap{{"a/a2", QStringList{text("kds_item_foreign"), text("kds_item_takeaway")}}}
        << QVariantMap{{"a/a1", "10:00"}, {"a/a2", ""}} << QStringList();

    // Fired two minutes after the first batch: newly added until ready.
    KdsOrderItemDto combo = firedLine("a4", 52);
    // A combo id is enough for the combo tag, which comes before the tag for a late line.
    combo.comboInstanceId = QStringLiteral("x");
    // The ticket's first batch is from 11:50, so a1 has no tag, while a2 from 11:52 does. At 12:00
    // a2 is eight minutes old and has twelve left. The same late line has no tag once it is READY.
    QTest::newRow("late addition tag until ready")
        << QString()
        << feed({ticket("a", 1, 50, {firedLine("a1", 50), firedLine("a2", 52), firedLine("a3", 52, "READY"), combo})})
        << QStringList{"a/a1", "a/a2", "a/a3", "a/a4"}
        << QVariantMap{{"a/a1", QStringList()},
                       {"a/a2", QStringList{text("kds_item_added")}},
                       {"a/a3", QStringList()},
                       {"a/a4", QStringList{text("kds_item_combo"), text("kds_item_added")}}}
        << QVariantMap{{"a/a2", "12:00"}} << QStringList();

    // The unfired line of b sorts and runs from b's fire time, 11:45.
    QTest::newRow("line without fire time by its ticket")
        << QString()
        << feed({ticket("a", 1, 40, {firedLine("a1", 50)}), ticket("b", 2, 45, {line("b1")})})
        << QStringList{"b/b1", "a/a1"} << QVariantMap()
        << QVariantMap{{"b/b1", "05:00"}, {"a/a1", "10:00"}} << QStringList();

    // A ticket is there, but the filter takes both of its lines. The view must then say "empty"
    // and not show a blank list.
    QTest::newRow("empty after filtering")
        << R"({"visibleStatuses":["PENDING"]})"
        << feed({ticket("a", 1, 50, {firedLine("a1", 50, "READY"), firedLine("a2", 50, "COOKING")})})
        << QStringList() << QVariantMap() << QVariantMap() << QStringList();

    // Takeaway is set here on the whole ticket, which the service mode filter looks at, and not on
    // a line as above.
    KdsOrderDto takeaway = ticket("t", 2, 50, {firedLine("t1", 50)});
    takeaway.orderType = QStringLiteral("TAKEAWAY");
    QTest::newRow("tickets hidden by service mode leave no rows")
        << R"({"serviceModes":["dineIn"]})" << feed({ticket("a", 1, 50, {firedLine("a1", 50)}), takeaway})
        << QStringList{"a/a1"} << QVariantMap() << QVariantMap() << QStringList();
}

void TestKdsItemsView::feeds()
{
    QFETCH(QString, settings);
    QFETCH(KdsFeedDto, feed);
    QFETCH(QStringList, keys);
    QFETCH(QVariantMap, tags);
    QFETCH(QVariantMap, timers);
    QFETCH(QStringList, critical);

    // Watches the model during the update and the load, and fails the test if its signals and its
    // contents do not agree.
    QAbstractItemModelTester tester(m_view->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Applied before the feed comes in, so the rows are built under these settings from the start.
    if (!settings.isEmpty())
        (void)m_settings->update(settingsFrom(settings));
    load(feed);

    // The fetched column is also called keys and hides the method, hence the this.
    QCOMPARE(this->keys(), keys);
    QCOMPARE(m_view->body(), keys.isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows"));
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        QStringList texts;
        for (const KdsLineFeedTag &tag : entry(it.key()).tags)
            texts << tag.text;
        QCOMPARE(texts, it.value().toStringList());
    }
    // An empty expected text stands for a line without a timer, so the timed flag and the text are
    // checked together.
    for (auto it = timers.cbegin(); it != timers.cend(); ++it) {
        QCOMPARE(entry(it.key()).timed, !it.value().toString().isEmpty());
        QCOMPARE(entry(it.key()).timerText, it.value().toString());
    }
    // Goes over all rows, so a timer that is red without being listed also fails.
    for (const QString &key : keys)
        QCOMPARE(entry(key).timerCritical, critical.contains(key));
}

// Each history is a list of steps parted by commas, played in order; the body is checked after the
// last. The rows stay up through a later failure or reload, so "connecting" and "failed" belong to
// a board that has never loaded.
void TestKdsItemsView::states_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("body");

    QTest::newRow("first load running") << "loading" << "connecting";
    QTest::newRow("first load failed") << "failed" << "failed";
    QTest::newRow("loaded, nothing to cook") << "empty" << "empty";
    QTest::newRow("loaded once, now failing") << "loaded,failed" << "rows";
    QTest::newRow("loaded once, reloading") << "loaded,loading" << "rows";
}

void TestKdsItemsView::states()
{
    QFETCH(QString, history);
    QFETCH(QString, body);

    // Any step not named below, that is "loaded", brings in a ticket with one line.
    for (const QString &step : history.split(QLatin1Char(','))) {
        if (step == QLatin1String("loading")) {
            (void)m_f->notifier->refresh(false);
            // The request is left open on purpose, so the view is seen while it waits.
            BoardFixture::settle();
        } else if (step == QLatin1String("failed")) {
            (void)m_f->notifier->refresh(false);
            m_f->failFeed(QStringLiteral("connection refused"));
        } else if (step == QLatin1String("empty")) {
            load(feed({}));
        } else {
            load(feed({ticket("a", 1, 50, {firedLine("a1", 50)})}));
        }
    }
    QCOMPARE(m_view->body(), body);
}

// The place name comes before the table number, and the table is used only when there is no place.
// The ticket number ends the context in each case.
void TestKdsItemsView::rowShowsTicketContext_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("placeName");
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("shownNote");

    QTest::newRow("place and note") << QString() << "Hall 2" << 7 << "No salt" << "Hall 2 · #57" << "No salt";
    QTest::newRow("table when no place") << QString() << "" << 7 << "" << "7 · #57" << "";
    // A note of spaces alone counts as no note.
    QTest::newRow("neither") << QString() << "" << 0 << "  " << "#57" << "";
    QTest::newRow("switched off") << R"({"showPlace":false,"showNote":false})" << "Hall 2" << 7 << "No salt"
                                  << "#57" << "";
}

void TestKdsItemsView::rowShowsTicketContext()
{
    QFETCH(QString, settings);
    QFETCH(QString, placeName);
    QFETCH(int, table);
    QFETCH(QString, note);
    QFETCH(QString, context);
    QFETCH(QString, shownNote);

    if (!settings.isEmpty())
        (void)m_settings->update(settingsFrom(settings));
    KdsOrderDto o = ticket("a", 57, 50, {firedLine("a1", 50)});
    // An empty name or a table of 0 means that the ticket does not have the field at all, so it is
    // left unset.
    if (!placeName.isEmpty())
        o.placeName = placeName;
    if (table > 0)
        o.tableNumber = table;
    o.notes = note;
    load(feed({o}));
    QCOMPARE(entry("a/a1").context, context);
    QCOMPARE(entry("a/a1").note, shownNote);
    QCOMPARE(entry("a/a1").quantity, QStringLiteral("1×"));
}

// The clock stands still between the two loads, so the timers cannot change either. What is left
// to catch is a view that rebuilds or announces rows when nothing about them is new.
void TestKdsItemsView::unchangedRefreshTouchesNoRow()
{
    const KdsFeedDto f = feed({ticket("a", 1, 50, {firedLine("a1", 50), firedLine("a2", 51)}),
                               ticket("b", 2, 52, {firedLine("b1", 52)})});
    load(f);
    QAbstractItemModel *model = m_view->rows();
    // The spies are made after the first load, so the rows inserted by it are not counted.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    // The same feed once more, then a setting that changes nothing these rows show; neither may
    // reach the model.
    load(f);
    (void)m_settings->update(settingsFrom(R"({"showCustomer":true})"));
    BoardFixture::settle();
    // No count can be negative, so a sum of zero proves that each of the five is zero.
    QCOMPARE(changed.count() + inserted.count() + removed.count() + moved.count() + reset.count(), 0);
}

void TestKdsItemsView::movedLineMovesItsRow()
{
    load(feed({ticket("a", 1, 50, {firedLine("a1", 50), firedLine("a2", 51)}),
               ticket("b", 2, 52, {firedLine("b1", 52)})}));
    QCOMPARE(keys(), (QStringList{"a/a1", "a/a2", "b/b1"}));
    QAbstractItemModel *model = m_view->rows();
    // Made after the first load, so it follows the move and the later change of status.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // a1 is fired again later: its row moves to the end, nothing is rebuilt.
    load(feed({ticket("a", 1, 50, {firedLine("a1", 55), firedLine("a2", 51)}),
               ticket("b", 2, 52, {firedLine("b1", 52)})}));
    // Sorted by fire time again: a2 from 11:51, b1 from 11:52 and now a1 from 11:55.
    QCOMPARE(keys(), (QStringList{"a/a2", "b/b1", "a/a1"}));
    // How many moves the model takes to get there is left open, as long as it uses moves alone.
    QVERIFY(moved.count() >= 1);
    QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);

    // The line turns busy and back: one row changes each time.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    (void)m_f->notifier->setItemStatus(QStringLiteral("b1"), QStringLiteral("b"), KitchenItemStatus::cooking);
    BoardFixture::settle();
    // The API has not answered the call, so the row is busy, yet it shows the new status already.
    QVERIFY(entry("b/b1").busy);
    QCOMPARE(entry("b/b1").status, KitchenItemStatus::cooking);
    QCOMPARE(changed.count(), 1);
    // After the move b1 is in the second row, index 1, and that is the only row that may be
    // announced.
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
}

void TestKdsItemsView::clockChangesTimerRolesOnly()
{
    load(feed({ticket("a", 1, 50, {firedLine("a1", 50), firedLine("a2", 50, "READY")}),
               ticket("b", 2, 41, {firedLine("b1", 41)})}));
    // Fired at 11:41 and so nineteen minutes old at 12:00: one minute is left of the twenty.
    QCOMPARE(entry("b/b1").timerText, QStringLiteral("01:00"));
    QVERIFY(!entry("b/b1").timerCritical);
    QSignalSpy changed(m_view->rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy body(m_view.get(), &KdsItemsViewController::bodyChanged);

    m_f->scheduler.advance(1000);
    QCOMPARE(entry("a/a1").timerText, QStringLiteral("09:59"));
    QCOMPARE(entry("b/b1").timerText, QStringLiteral("00:59"));
    // The loop below would pass with no signal at all, so there has to be at least one.
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &signal : std::as_const(changed))
        QCOMPARE(signal.at(2).value<QList<int>>(), (QList<int>{Role::TimerTextRole, Role::TimerCriticalRole}));

    // Past the target the timer counts on below zero and turns red.
    m_f->scheduler.advance(60'000);
    // The two steps add up to 61 seconds, against the 60 that b1 had left.
    QCOMPARE(entry("b/b1").timerText, QStringLiteral("-00:01"));
    QVERIFY(entry("b/b1").timerCritical);
    // A tick of the clock changes timers only and never the body state, so what is on show is not
    // swapped.
    QCOMPARE(body.count(), 0);
}

// Starts from a first load that failed. A retry has to show "connecting" again, so the user sees
// that the press did something, and the rows once the answer is in.
void TestKdsItemsView::retryRefreshesVisibly()
{
    (void)m_f->notifier->refresh(false);
    m_f->failFeed(QStringLiteral("connection refused"));
    QCOMPARE(m_view->body(), QStringLiteral("failed"));
    // The failed request is already in the count, so the check below is for exactly one more.
    const int before = m_f->api.count(QStringLiteral("listActiveOrders"));
    m_view->retry();
    BoardFixture::settle();
    QCOMPARE(m_f->api.count(QStringLiteral("listActiveOrders")), before + 1);
    QCOMPARE(m_view->body(), QStringLiteral("connecting"));
    m_f->answerFeed(feed({ticket("a", 1, 50, {firedLine("a1", 50)})}));
    QCOMPARE(m_view->body(), QStringLiteral("rows"));
}

// The controller and its model need no window, so the test runs on a plain core application
// without a display.
QTEST_GUILESS_MAIN(TestKdsItemsView)
#include "tst_kds_items_view.moc"
