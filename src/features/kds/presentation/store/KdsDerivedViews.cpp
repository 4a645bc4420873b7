/*
 * Computes what screens read from the board store: the filtered tickets, counts by status, line
 * and group, a one-second clock and the station groups. The counts are plain functions over the
 * orders; overBoard() wraps each in a KdsDerived value that recomputes on every publish of the
 * board, and the providers at the end tie these to their sources. The clock ticks only while
 * someone listens to it, and the groups are fetched once per holder. Since values recompute in the
 * order they were connected, one that reads another must be connected after it.
 */
#include "features/kds/presentation/store/KdsDerivedViews.h"

#include "core/async/Scheduler.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/domain/rules/KdsBoardViews.h"
#include "features/kds/domain/rules/KdsExpoRules.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsScreenRole.h"

#include <QMetaMethod>
#include <QPointer>

const KdsHomeCounts KdsHomeCounts::zero{};

// Stopped tickets are counted on top of their status, and cancelled ones only in the total, so the
// parts needn't add up to it. One cooking ticket with stop content and one cancelled ticket
// without give cooking 1, stop 1, total 2.
KdsOrdersStats kdsOrdersStats(const QList<OrderEntity> &orders)
{
    KdsOrdersStats stats;
    for (const OrderEntity &order : orders) {
        // There is no default case, so compilers that check enum switches can point out a status
        // added later.
        switch (order.status) {
        case OrderStatus::newOrder: ++stats.newCount; break;
        case OrderStatus::cooking: ++stats.cookingCount; break;
        case OrderStatus::ready: ++stats.readyCount; break;
        case OrderStatus::cancelled: break;
        }
        if (order.hasStopContent())
            ++stats.stopCount;
        ++stats.totalCount;
    }
    return stats;
}

// dishes counts lines, not portions: a ticket with one line of quantity 3 adds 1.
KdsHomeCounts kdsHomeCounts(const KdsState &state, const KdsOrdersStats &stats)
{
    // Before the first successful load the orders say nothing about the kitchen, so zeros are
    // returned whatever the state holds.
    if (!state.lastSuccessAt)
        return KdsHomeCounts::zero;
    int dishes = 0;
    for (const OrderEntity &order : state.orders)
        dishes += int(order.items.size());
    // The values are matched by position, so their order must follow the fields of KdsHomeCounts;
    // two swapped ints would still compile.
    return {stats.newCount, stats.cookingCount, stats.readyCount, dishes, stats.totalCount};
}

// Lines whose routing is other are left out, so the counts may add up to less than the number of
// lines.
QMap<KitchenItemStatus, int> kdsLineCountByStatus(const QList<OrderEntity> &orders)
{
    QMap<KitchenItemStatus, int> counts;
    // Each status gets an entry first, so a reader finds 0 rather than a missing key.
    for (KitchenItemStatus status : kAllKitchenItemStatuses)
        counts.insert(status, 0);
    for (const OrderEntity &order : orders)
        for (const OrderItemEntity &item : order.items)
            if (item.routing != KdsRouting::other)
                ++counts[item.status];
    return counts;
}

// Counts lines that are not ready, once for each of their groups: one cooking line in groups A and
// B adds 1 to both, so the sum may exceed the number of lines. A group without such lines has no
// key.
QMap<QString, int> kdsLineCountByGroup(const QList<OrderEntity> &orders)
{
    QMap<QString, int> counts;
    for (const OrderEntity &order : orders)
        for (const OrderItemEntity &item : order.items)
            if (item.status != KitchenItemStatus::ready)
                for (const QString &group : item.kdsGroupIds)
                    ++counts[group];
    return counts;
}

// No timer starts here; the first connection to nowChanged does that.
KdsClock::KdsClock(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_now(scheduler.now())
{
}

KdsClock::~KdsClock() = default;

// A cancelled timer object may still exist after the last listener left, so its presence alone
// proves nothing.
bool KdsClock::isRunning() const
{
    return m_timer && m_timer->isActive();
}

// Qt calls this for each new connection to the object; only those to nowChanged count as watchers.
void KdsClock::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&KdsClock::nowChanged))
        return;
    // Counted before the early return, since listeners that join a running clock must be
    // subtracted later too.
    ++m_watchers;
    if (isRunning())
        return;
    // The time stood still while nobody listened, and the first tick is a second away, so it is
    // brought up to date at once.
    m_now = m_scheduler.now();
    m_timer = m_scheduler.startPeriodic(std::chrono::seconds(1), [this] {
        m_now = m_scheduler.now();
        Q_EMIT nowChanged(m_now);
    });
}

void KdsClock::disconnectNotify(const QMetaMethod &signal)
{
    // Qt holds its connection lock here, so listeners are counted rather than
    // asked for, and the timer is only stopped: destroying it would take the
    // same lock again and hang (a listener destroyed while watching comes
    // here). An invalid method means a disconnect of everything; count again
    // once the lock is released.
    if (!signal.isValid()) {
        // Queued, so it runs from the event loop after the lock is released, where asking for
        // connections and destroying the timer are both possible. If listeners remain the count is
        // kept at 1 or more; if none do it becomes 0 and the timer goes.
        QMetaObject::invokeMethod(this, [this] {
            m_watchers = isSignalConnected(QMetaMethod::fromSignal(&KdsClock::nowChanged)) ? std::max(m_watchers, 1) : 0;
            if (m_watchers == 0)
                m_timer.reset();
        }, Qt::QueuedConnection);
        return;
    }
    if (signal != QMetaMethod::fromSignal(&KdsClock::nowChanged))
        return;
    // Never drops below 0. From 1 it reaches 0 and stops the timer; a later connection then starts
    // a new one.
    m_watchers = std::max(0, m_watchers - 1);
    if (m_watchers == 0 && m_timer)
        m_timer->cancel();
}

// Waits for the fetch and stores either the groups or the error text. A future that is already
// finished runs the continuation inside this constructor, before anyone can connect to changed, so
// users must also read the status once themselves.
KdsGroupsHolder::KdsGroupsHolder(QFuture<QList<QJsonObject>> fetch, QObject *parent) : QObject(parent)
{
    (void)fetch.then(QtFuture::Launch::Sync, [this, guard = QPointer<QObject>(this)](QFuture<QList<QJsonObject>> done) {
        // The holder may be gone when the answer arrives; the guard is then null and no member may
        // be touched.
        if (!guard)
            return;
        try {
            // result() rethrows a failure of the fetch, so the status becomes data only when the
            // groups are really there.
            m_groups = done.result();
            m_status = Status::data;
        } catch (...) {
            m_error = KdsNotifier::failureText(std::current_exception());
            m_status = Status::error;
        }
        Q_EMIT changed();
    });
}

// QML gets the status as text; the return after the switch covers a value outside the enum.
QString KdsGroupsHolder::statusName() const
{
    switch (m_status) {
    case Status::loading: return QStringLiteral("loading");
    case Status::data: return QStringLiteral("data");
    case Status::error: return QStringLiteral("error");
    }
    return QStringLiteral("loading");
}

// Turns each JSON object into a map whose fields QML can read by name. The list is empty while
// loading and after an error.
QVariantList KdsGroupsHolder::groupsVariant() const
{
    QVariantList list;
    for (const QJsonObject &group : m_groups)
        list.append(group.toVariantMap());
    return list;
}

namespace {

// A derived holder over the board store that recomputes on every publish.
template <typename T>
std::shared_ptr<KdsDerived<T>> overBoard(const std::shared_ptr<KdsNotifier> &board, std::function<T()> compute)
{
    auto value = makeHolder<KdsDerived<T>>(std::move(compute));
    // The value is the connection's context, so the connection ends with it and the raw pointer
    // can't dangle. Capturing the shared pointer instead would let the board's connection keep the
    // value alive.
    QObject::connect(board.get(), &KdsNotifier::stateChanged, value.get(), [raw = value.get()] { raw->recompute(); });
    return value;
}

} // namespace

const Provider<KdsClock> kdsClockProvider("kdsClockProvider", [](ProviderRef &ref) {
    auto scheduler = ref.read(schedulerProvider);
    return laterDeletedHolder(new KdsClock(*scheduler), {scheduler});
});

const Provider<KdsFilteredOrders> filteredOrdersProvider("filteredOrdersProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    auto settings = ref.watch(kdsBoardSettingsProvider);
    auto role = ref.watch(kdsScreenRoleProvider);
    // The expo shows what can go out first; every other role keeps the board's order.
    auto value = overBoard<QList<OrderEntity>>(board, [b = board, s = settings, r = role] {
        // Filtering comes first, so the expo order is worked out only over tickets that are shown.
        QList<OrderEntity> orders = kdsFilterOrders(b->state().orders, s->settings());
        return r->role() == KdsScreenRole::expo ? kdsExpoOrder(orders) : orders;
    });
    // overBoard() listens to the board alone; without this and the role connection below, a
    // changed setting or role would show only at the next publish.
    QObject::connect(settings.get(), &KdsBoardSettingsNotifier::settingsChanged, value.get(),
                     [raw = value.get()] { raw->recompute(); });
    QObject::connect(role.get(), &KdsScreenRoleNotifier::roleChanged, value.get(),
                     [raw = value.get()] { raw->recompute(); });
    return value;
});

const Provider<KdsOrdersStatsValue> ordersStatsProvider("ordersStatsProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    return overBoard<KdsOrdersStats>(board, [b = board] { return kdsOrdersStats(b->state().orders); });
});

const Provider<KdsHomeCountsValue> kdsHomeCountsProvider("kdsHomeCountsProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    // Must be watched before overBoard() connects the new value. The other way round, one publish
    // would combine dishes from the new orders with status counts from the previous ones.
    auto stats = ref.watch(ordersStatsProvider);
    // The stats recompute on the same publish first: they were connected first.
    return overBoard<KdsHomeCounts>(board, [b = board, s = stats] {
        return kdsHomeCounts(b->state(), s->value());
    });
});

// Holds the time at which the provider built its value; nothing here moves it on afterwards.
const Provider<QDateTime> kdsSessionStartedAtProvider("kdsSessionStartedAtProvider", [](ProviderRef &ref) {
    return std::make_shared<QDateTime>(ref.read(schedulerProvider)->now());
});

const Provider<KdsLineCountByStatus> lineCountByStatusProvider("lineCountByStatusProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    return overBoard<QMap<KitchenItemStatus, int>>(board,
                                                   [b = board] { return kdsLineCountByStatus(b->state().orders); });
});

const Provider<KdsLineCountByGroup> lineCountByGroupProvider("lineCountByGroupProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    return overBoard<QMap<QString, int>>(board, [b = board] { return kdsLineCountByGroup(b->state().orders); });
});

const Provider<KdsGroupsHolder> kdsGroupsProvider("kdsGroupsProvider", [](ProviderRef &ref) {
    // Watched rather than read, so a new repository leads to a new holder and a new fetch.
    auto repository = ref.watch(kdsRepositoryProvider);
    QFuture<QList<QJsonObject>> fetch;
    try {
        fetch = repository->listGroups();
    } catch (...) {
        // listGroups() may throw before it returns a future. The exception is packed into a failed
        // one, so the holder reports both kinds of failure the same way, as status error with a
        // text.
        Completer<QList<QJsonObject>> failed;
        failed.fail(std::current_exception());
        fetch = failed.future();
    }
    return makeHolder<KdsGroupsHolder>(fetch);
});
