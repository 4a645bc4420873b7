/*
 * Checks what the board derives from a feed: counts, the filtered tickets, the session start, the
 * clock, the groups, the selection and the two list models. Before each test a new fixture,
 * settings notifier and container are made, and the container's providers are pointed at them, so
 * a feed answered through the fixture or a settings update reaches the views read from the
 * container. Most steps run on the fixture's fake scheduler, while the groups test waits in the
 * event loop and one clock test uses real timers. The model tests count Qt's row signals, since a
 * right end state can still be reached by too many changes.
 */
#include "BoardFixture.h"

#include "core/providers/CoreProviders.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/presentation/store/KdsBoardModels.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsSelectionNotifier.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace BoardData;

// Derived views, the clock, selection, and the list models applied by id.
class TestKdsBoardViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void homeCountsZeroUntilFirstLoad();
    void countsOverAllTickets();
    void lineCounts();
    void filteredFollowsSettingsAndStaysQuietWhenUnchanged();
    void sessionStartIsTheFirstRead();
    void clockRunsOnlyWhileWatched();
    void destroyedWatcherStopsTheClock();
    void groupsLoadingDataError();
    void selection_data();
    void selection();
    void ticketModelAppliesById_data();
    void ticketModelAppliesById();
    void lineModelChangesOnlyTheChangedRow();

private:
    // Declared in order of dependence: the settings use the fixture's store, and the container
    // borrows from both. Members are destroyed in reverse, so the borrower goes first here as
    // well.
    std::unique_ptr<BoardFixture> m_f;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<KdsBoardSettingsNotifier> m_settings;
};

void TestKdsBoardViews::init()
{
    m_f = std::make_unique<BoardFixture>();
    m_settings = std::make_unique<KdsBoardSettingsNotifier>(*m_f->store);
    m_container = std::make_unique<AppContainer>();
    // The overrides go in before a test reads its first provider, so the views are built on the
    // fixture's objects. borrowHolder passes no ownership, and the objects must outlive the
    // container.
    m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_f->store));
    m_container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(m_f->scheduler));
    m_container->overrideWith(kdsNotifierProvider, borrowHolder(*m_f->notifier));
    m_container->overrideWith(kdsBoardSettingsProvider, borrowHolder(*m_settings));
}

void TestKdsBoardViews::cleanup()
{
    // The container goes first because it holds borrowed pointers to the other two, and the
    // settings go before the fixture whose store they use.
    m_container.reset();
    m_settings.reset();
    m_f.reset();
}

namespace {

// Four tickets at four stages: n new, r ready, c cancelled, and w in progress with a cancellation
// on it. They hold six lines, three in n and one in each of the others. Several tests below have
// their numbers from this feed, so a change here changes them too.
KdsFeedDto mixedKitchen()
{
    KdsOrderDto cancelled = order(QStringLiteral("c"), QStringLiteral("CANCELLED"), {line(QStringLiteral("c1"))}, 4);
    KdsOrderDto withCancellation = order(QStringLiteral("w"), QStringLiteral("IN_PROGRESS"),
                                         {line(QStringLiteral("w1"), QStringLiteral("COOKING"))}, 5);
    withCancellation.cancellations = {cancellation(QStringLiteral("x1"))};
    // n3 belongs to another station yet carries the groups bar and cold. It is therefore left out
    // of the counts by status but counted once in each of its two groups.
    return feed({order(QStringLiteral("n"), QStringLiteral("NEW"),
                       {line(QStringLiteral("n1")),
                        line(QStringLiteral("n2"), QStringLiteral("READY")),
                        line(QStringLiteral("n3"), QStringLiteral("PENDING"), QStringLiteral("other"),
                             {QStringLiteral("bar"), QStringLiteral("cold")})},
                       1),
                 order(QStringLiteral("r"), QStringLiteral("READY"), {line(QStringLiteral("r1"), QStringLiteral("READY"))},
                       2),
                 cancelled, withCancellation});
}

} // namespace

void TestKdsBoardViews::homeCountsZeroUntilFirstLoad()
{
    // Read before the notifier is built, so the same view object is seen going from zero to the
    // loaded counts.
    auto home = m_container->read(kdsHomeCountsProvider);
    m_f->notifier->build(nullptr);
    // Runs what is due at once without moving the time, which brings the notifier to its loading
    // state with the feed still unanswered.
    m_f->scheduler.advance(0);
    QVERIFY(m_f->state().isLoading);
    QVERIFY(home->value() == KdsHomeCounts::zero);
    m_f->answerFeed(mixedKitchen());
    // dishes: every line of every ticket, ready and other stations' too
    QVERIFY(home->value() == (KdsHomeCounts{1, 1, 1, 6, 4}));
}

void TestKdsBoardViews::countsOverAllTickets()
{
    m_f->start(mixedKitchen());
    // only takeaway shown: counts still cover every ticket
    (void)m_settings->update(KdsBoardSettings::defaults().copyWith({.serviceModes = OrderedSet{OrderType::takeaway}}));
    const KdsOrdersStats stats = m_container->read(ordersStatsProvider)->value();
    // The counts overlap: w is cooking by its status and also a stop ticket by its cancellation,
    // and c is the other stop ticket. So 1 + 1 + 1 + 2 makes 5 for a total of 4.
    QVERIFY(stats == (KdsOrdersStats{.cookingCount = 1, .newCount = 1, .readyCount = 1, .stopCount = 2, .totalCount = 4}));
}

void TestKdsBoardViews::lineCounts()
{
    auto byStatus = m_container->read(lineCountByStatusProvider);
    auto byGroup = m_container->read(lineCountByGroupProvider);
    // The three statuses are there from the start with zeros, so a reader finds each key before
    // the first load.
    QCOMPARE(byStatus->value().keys(), (QList<KitchenItemStatus>{KitchenItemStatus::pending, KitchenItemStatus::cooking,
                                                                 KitchenItemStatus::ready}));
    QCOMPARE(byStatus->value().values(), (QList<int>{0, 0, 0}));
    // After this load pending holds n1 and c1, cooking holds w1, and ready holds n2 and r1. The
    // ready lines are finished, so the counts by group leave them out.
    m_f->start(mixedKitchen());
    // the other station's line is not counted by status
    QCOMPARE(byStatus->value().values(), (QList<int>{2, 1, 2}));
    // open lines per station: n1, c1, w1 in hot; n3 in bar and cold
    const QMap<QString, int> expected{{QStringLiteral("hot"), 3}, {QStringLiteral("bar"), 1}, {QStringLiteral("cold"), 1}};
    QCOMPARE(byGroup->value(), expected);
}

void TestKdsBoardViews::filteredFollowsSettingsAndStaysQuietWhenUnchanged()
{
    auto filtered = m_container->read(filteredOrdersProvider);
    // Connected before the load, so the count covers it: going from nothing to four tickets must
    // give one signal, not one for each step of loading.
    QSignalSpy changed(filtered.get(), &KdsDerivedBase::changed);
    m_f->start(mixedKitchen());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(filtered->value().size(), 4);
    // a refresh with the same feed: no change signalled
    (void)m_f->notifier->refresh(true);
    m_f->answerFeed(mixedKitchen());
    // The refresh brings new but equal tickets. The view compares values, so its listeners are not
    // told to redraw.
    QCOMPARE(changed.size(), 1);
    // takeaway only: the dine-in tickets without stop content go
    (void)m_settings->update(KdsBoardSettings::defaults().copyWith({.serviceModes = OrderedSet{OrderType::takeaway}}));
    QCOMPARE(changed.size(), 2);
    QStringList ids;
    for (const OrderEntity &o : filtered->value())
        ids << o.id;
    // The order is checked as well: c has minute 4 and w minute 5, and filtering keeps the board's
    // order.
    QCOMPARE(ids, (QStringList{"c", "w"}));
}

void TestKdsBoardViews::sessionStartIsTheFirstRead()
{
    // Moves the time on before the first read, so a start time taken when the container was made
    // would differ from now by seven seconds.
    m_f->scheduler.advance(7'000);
    const QDateTime first = *m_container->read(kdsSessionStartedAtProvider);
    QCOMPARE(first, m_f->scheduler.now());
    m_f->scheduler.advance(60'000);
    // Invalidating a provider rebuilds what depends on it. The session start must not be among
    // that, or it would come back a minute later than first.
    m_container->invalidate(authStateProvider); // a sign-out and a new sign-in
    QCOMPARE(*m_container->read(kdsSessionStartedAtProvider), first);
}

void TestKdsBoardViews::clockRunsOnlyWhileWatched()
{
    // Reading the clock from the container does not start it. Only a connection to nowChanged
    // does.
    auto clock = m_container->read(kdsClockProvider);
    QVERIFY(!clock->isRunning());
    QList<QDateTime> ticks;
    auto watch = connect(clock.get(), &KdsClock::nowChanged, this, [&](const QDateTime &t) { ticks << t; });
    QVERIFY(clock->isRunning());
    const QDateTime start = m_f->scheduler.now();
    // Three and a half seconds give three ticks at whole seconds from the start. The half second
    // left over gives none, and now() stays at the last tick.
    m_f->scheduler.advance(3'500);
    QCOMPARE(ticks, (QList<QDateTime>{start.addSecs(1), start.addSecs(2), start.addSecs(3)}));
    QCOMPARE(clock->now(), start.addSecs(3));
    disconnect(watch);
    QVERIFY(!clock->isRunning());
    // Time in which five more ticks would have come if the timer had outlived its last listener.
    m_f->scheduler.advance(5'000);
    QCOMPARE(ticks.size(), 3);
}

// A screen that watches the clock and is destroyed stops it. Qt tells the
// clock under its connection lock, where destroying the timer would hang
// whenever the timer's lock is the one held; real timers at many addresses
// give that case its chances.
void TestKdsBoardViews::destroyedWatcherStopsTheClock()
{
    KdsClock clock(SystemScheduler::instance());
    // The blocks are kept to the end so that their memory is not handed out again, which shifts
    // where later allocations land.
    std::vector<std::unique_ptr<char[]>> kept;
    // All rounds use the same clock, so each one also shows that it starts again after having been
    // stopped.
    for (int i = 0; i < 500; ++i) {
        auto screen = std::make_unique<QObject>();
        // Sizes run from 16 to 1056 bytes in steps of 8, as i % 131 goes from 0 to 130.
        kept.push_back(std::make_unique<char[]>(16 + 8 * (i % 131)));
        // The screen is the context object, so the connection ends with it and no explicit
        // disconnect is involved.
        connect(&clock, &KdsClock::nowChanged, screen.get(), [] {});
        QVERIFY(clock.isRunning());
        screen.reset();
        // Checked straight after the destruction with no event loop in between, so the clock has
        // to stop within the destructor call.
        QVERIFY(!clock.isRunning());
    }
}

void TestKdsBoardViews::groupsLoadingDataError()
{
    Completer<QList<QJsonObject>> ok;
    // The holder takes an unfinished future and reports loading until that is answered.
    KdsGroupsHolder loaded(ok.future());
    QCOMPARE(loaded.statusName(), QStringLiteral("loading"));
    ok.complete(QList<QJsonObject>{QJsonObject{{"id", "hot"}}});
    // The result is passed on through the event loop, so the status is waited for instead of read
    // right after complete().
    QVERIFY(QTest::qWaitFor([&] { return loaded.status() == KdsGroupsHolder::Status::data; }, 1000));
    QCOMPARE(loaded.groups().size(), 1);

    Completer<QList<QJsonObject>> bad;
    KdsGroupsHolder failed(bad.future());
    bad.fail(KdsApiFailure(QStringLiteral("Guruhlarni olishda xatolik"), 500));
    QVERIFY(QTest::qWaitFor([&] { return failed.status() == KdsGroupsHolder::Status::error; }, 1000));
    // The holder shows the failure's message alone, without the status code 500.
    QCOMPARE(failed.error(), QStringLiteral("Guruhlarni olishda xatolik"));
}

void TestKdsBoardViews::selection_data()
{
    // Each step is a word and, where needed, its argument after a space. They run in order on one
    // selection.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("enter") << QStringList{"enter a"} << true << QStringList{"a"};
    QTest::newRow("enter replaces") << QStringList{"enter a", "toggle b", "enter c"} << true << QStringList{"c"};
    QTest::newRow("toggle adds in order") << QStringList{"enter b", "toggle a", "toggle c"} << true
                                          << QStringList{"b", "a", "c"};
    // An empty selection and an inactive one are different states: taking off the last ticket
    // leaves the mode on, and only exit ends it.
    QTest::newRow("toggling the only one keeps picking on") << QStringList{"enter a", "toggle a"} << true
                                                            << QStringList{};
    QTest::newRow("select all replaces") << QStringList{"enter gone", "selectAll a,b,c,d"} << true
                                         << QStringList{"a", "b", "c", "d"};
    QTest::newRow("exit") << QStringList{"enter a", "toggle b", "exit"} << false << QStringList{};
}

void TestKdsBoardViews::selection()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, active);
    QFETCH(QStringList, selected);
    // No feed is loaded in this test, so the selection takes ids as given, without looking for
    // them on the board.
    auto s = m_container->read(kdsSelectionProvider);
    // A word that is none of the three named ones ends in exit, so a misspelt step in the table
    // would clear the selection.
    for (const QString &step : steps) {
        const QString op = step.section(QLatin1Char(' '), 0, 0);
        // Everything after the first space: "selectAll a,b,c,d" gives "a,b,c,d", and "exit" gives
        // an empty argument that is not used.
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (op == QLatin1String("enter"))
            s->enter(arg);
        else if (op == QLatin1String("toggle"))
            s->toggle(arg);
        else if (op == QLatin1String("selectAll"))
            s->selectAll(arg.split(QLatin1Char(',')));
        else
            s->exit();
    }
    QCOMPARE(s->active(), active);
    QCOMPARE(s->selectedIds(), selected);
}

void TestKdsBoardViews::ticketModelAppliesById_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // These three columns count signals, not rows. One signal can cover several neighbouring rows.
    QTest::addColumn<int>("inserts");
    QTest::addColumn<int>("removes");
    QTest::addColumn<int>("moves");
    QTest::newRow("unchanged") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0 << 0 << 0;
    QTest::newRow("one added in the middle") << QStringList{"a", "c"} << QStringList{"a", "b", "c"} << 1 << 0 << 0;
    // a and c have b between them, so they cannot go as one range and need two signals.
    QTest::newRow("two removed") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"} << 0 << 2 << 0;
    // b and c lie side by side and go as one range, hence one signal for two rows.
    QTest::newRow("adjacent removed together") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "d"} << 0 << 1
                                               << 0;
    // Moving c to the front is enough. Moving a and b behind it would give the same order with two
    // moves.
    QTest::newRow("reordered") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << 0 << 0 << 1;
    // Removing a and c leaves b, d. Then e comes in and d moves ahead of b, which gives e, d, b.
    QTest::newRow("everything at once") << QStringList{"a", "b", "c", "d"} << QStringList{"e", "d", "b"} << 1 << 2
                                        << 1;
    // Insertions are not joined as removals are: two new neighbours give two signals.
    QTest::newRow("from empty") << QStringList{} << QStringList{"a", "b"} << 2 << 0 << 0;
}

void TestKdsBoardViews::ticketModelAppliesById()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, inserts);
    QFETCH(int, removes);
    QFETCH(int, moves);
    // the board sorts by fire time: the list order is set through the minutes
    auto feedOf = [](const QStringList &ids) {
        QList<KdsOrderDto> orders;
        // The place in the list becomes the minute, so {"c", "a", "b"} gives c minute 0, a minute
        // 1 and b minute 2, and the board sorts them in that order.
        for (int i = 0; i < ids.size(); ++i)
            orders << order(ids[i], QStringLiteral("NEW"), {line(ids[i] + QStringLiteral("-1"))}, i);
        return feed(orders);
    };
    m_f->start(feedOf(before));
    KdsTicketListModel model(*m_container->read(filteredOrdersProvider));
    // Checks the model's own consistency at each signal, such as row counts that do not match an
    // announced insertion, and reports it as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.ids(), before);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    (void)m_f->notifier->refresh(true);
    m_f->answerFeed(feedOf(after));
    QCOMPARE(model.ids(), after);
    QCOMPARE(inserted.size(), inserts);
    QCOMPARE(removed.size(), removes);
    QCOMPARE(moved.size(), moves);
    // A reset or a layout change would also reach the right ids, but a view would then lose track
    // of which row is which.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(layout.size(), 0);
    // Only the unchanged case can demand silence. With b added between a and c, for example, c
    // goes from minute 1 to minute 2, so its row may rightly change.
    if (before == after)
        QCOMPARE(changed.size(), 0);
}

void TestKdsBoardViews::lineModelChangesOnlyTheChangedRow()
{
    m_f->start(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"),
                           {line(QStringLiteral("a")), line(QStringLiteral("b")), line(QStringLiteral("c"))})}));
    KdsLineListModel lines(*m_f->notifier, *m_settings);
    QAbstractItemModelTester tester(&lines, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model fills when it is given an order id. The spies are made after that, so the first
    // fill is not counted.
    lines.setOrderId(QStringLiteral("o1"));
    QCOMPARE(lines.rowCount(), 3);
    QSignalSpy changed(&lines, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&lines, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&lines, &QAbstractItemModel::rowsRemoved);

    // the optimistic change marks b busy and cooking: one row
    (void)m_f->notifier->setItemStatus(QStringLiteral("b"), QStringLiteral("o1"), KitchenItemStatus::cooking);
    QCOMPARE(changed.size(), 1);
    // The first argument of dataChanged is the top left index. Row 1 is b, between a and c.
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    const QModelIndex b = lines.index(1);
    QCOMPARE(lines.data(b, KdsLineListModel::StatusRole).toString(), QStringLiteral("COOKING"));
    // The server call for b has not been answered, so the row shows the new status and is busy at
    // the same time.
    QCOMPARE(lines.data(b, KdsLineListModel::BusyRole).toBool(), true);
    // an unchanged refresh: nothing
    changed.clear();
    (void)m_f->notifier->refresh(true);
    // This feed gives b the status its row already shows from the early change, so no role has a
    // new value to announce.
    m_f->answerFeed(feed({order(QStringLiteral("o1"), QStringLiteral("NEW"),
                                {line(QStringLiteral("a")), line(QStringLiteral("b"), QStringLiteral("COOKING")),
                                 line(QStringLiteral("c"))})}));
    QCOMPARE(changed.size(), 0);
    // hiding pending lines removes a and c, keeps b
    (void)m_settings->update(KdsBoardSettings::defaults().copyWith(
        {.visibleStatuses = OrderedSet{KitchenItemStatus::cooking, KitchenItemStatus::ready}}));
    QCOMPARE(lines.rowCount(), 1);
    // b stays between them, so a and c are two separate ranges. No insertion follows, which shows
    // that b's row was kept and not taken out and put back.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(inserted.size(), 0);
}

QTEST_GUILESS_MAIN(TestKdsBoardViews)
#include "tst_kds_board_views.moc"
