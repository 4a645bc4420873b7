/*
 * Keeps the kitchen board in step with the server while letting a cook's tap show at once. Feed
 * asks from the first load, the poll, live events and finished actions meet in refresh, which
 * keeps one feed request out at a time and merges later asks into one trailing ask; the answer is
 * mapped, guarded against running actions and published. A ticket action typically keeps a
 * snapshot, publishes its guess, calls the backend, then either restores the snapshot with an
 * error text or refreshes. State is replaced through publish, which also keeps the id index in
 * step. Call build once the object is wired up, and dispose before letting it go.
 */
#include "features/kds/presentation/store/KdsNotifier.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/logging/TimingMarks.h"
#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/presentation/store/KdsBoardBackend.h"

#include <QPointer>

namespace {

// Unwraps QFuture<T> to T. The general template has no body, so passing guarded a call that does
// not return a QFuture fails to compile.
template <typename>
struct FutureValue;
template <typename T>
struct FutureValue<QFuture<T>> {
    using type = T;
};

// A backend call that throws before returning a future fails that future instead.
template <typename F>
auto guarded(F &&call) -> decltype(call())
{
    using T = typename FutureValue<decltype(call())>::type;
    try {
        return call();
    } catch (...) {
        // Callers thus have one failure path, the future. If a throw escaped from sendFeedRequest
        // instead, m_feedOut would stay set with no answer to clear it, and no later refresh could
        // be sent for the same stations.
        Completer<T> failed;
        failed.fail(std::current_exception());
        return failed.future();
    }
}

// Rethrows the exception stored in a finished future and drops its value. A QFuture<void> has no
// result to read, so waitForFinished does the rethrowing there; the callers pass futures that are
// already done, so neither branch blocks.
template <typename T>
void throwIfFailed(QFuture<T> &future)
{
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        (void)future.result();
}

} // namespace

KdsNotifier::KdsNotifier(KdsBoardBackend &api, const ConnectionConfig &config, const SessionStorage &session,
                         Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_api(api), m_config(config), m_session(session), m_scheduler(scheduler)
{
}

KdsNotifier::~KdsNotifier()
{
    // May be the second call, since the provider disposes the notifier before deleting it. Each
    // step then finds an empty handle or optional and does nothing.
    dispose();
}

void KdsNotifier::build(WsClient *live)
{
    if (live) {
        // Connected before the socket is started, so an event that arrives during connect is not
        // lost. Without a socket the board lives on the poll alone.
        m_liveSubscription = connect(live, &WsClient::events, this, &KdsNotifier::handleLiveEvent);
        live->connect();
    }
    // Right after this build returns, before any other timer of ours is due.
    m_firstRefresh = m_scheduler.startOneShot(std::chrono::milliseconds(0), [this] {
        m_firstRefresh.reset();
        (void)refresh(false);
    });
    if (!m_pollTimer)
        m_pollTimer = m_scheduler.startPeriodic(kPollInterval, [this] { (void)refresh(true); });
}

// Timers stop first, so none of them can ask for a new feed after the current one has been given
// up.
void KdsNotifier::dispose()
{
    m_pollTimer.reset();
    m_refetchTimer.reset();
    m_firstRefresh.reset();
    disconnect(m_liveSubscription);
    giveUpFeed();
}

void KdsNotifier::giveUpFeed()
{
    // Taken out before the request is aborted, so nothing that runs during the abort can send it.
    // Its waiters are completed rather than failed: whoever chained on the refresh still finishes.
    std::optional<TrailingRefresh> trailing = std::exchange(m_trailingRefresh, std::nullopt);
    dropFeedRequest();
    if (trailing)
        trailing->done.complete();
}

void KdsNotifier::dropFeedRequest()
{
    if (!m_feedOut)
        return;
    qCInfo(lcTiming).noquote() << "feed given up" << TimingMarks::monotonicNs();
    // The slot is emptied before abort is called. Should the abort finish the future at once,
    // takeFeedAnswer finds no request and treats the answer as given up, while the request's own
    // waiters are still completed by its handler.
    const ApiAbort abort = std::exchange(m_feedOut, std::nullopt)->abort;
    abort.abort();
}

bool KdsNotifier::isStale() const
{
    return m_state.isStale(m_scheduler.now());
}

void KdsNotifier::clearError()
{
    // Without an error nothing is published, so listeners are not woken for an unchanged state.
    if (m_state.errorMessage)
        publish(m_state.copyWith({.clearError = true}));
}

void KdsNotifier::handleLiveEvent(const KdsWsEvent &event)
{
    if (!event.type.startsWith(QLatin1String("order.")))
        return;
    // Where a change spends its time on the way to the screen, for the benchmarks.
    qCInfo(lcTiming).noquote() << "live event" << TimingMarks::monotonicNs() << event.type;
    // An event during the wait neither restarts nor extends it. With a delay of D, events at 0 and
    // D/2 give one refresh at D; restarting the timer instead would let a steady stream of events
    // postpone the refetch without end.
    if (m_refetchTimer && m_refetchTimer->isActive())
        return;
    m_refetchTimer = m_scheduler.startOneShot(kLiveRefetchDelay, [this] {
        m_refetchTimer.reset();
        (void)refresh(true);
    });
}

void KdsNotifier::publish(KdsState next)
{
    // Compared before the move, while both lists exist. A state that still shares its order list,
    // such as one where just the loading flag changed, keeps the index; a detached list rebuilds
    // it even if its content is equal.
    const bool sameOrders = next.orders.isSharedWith(m_state.orders);
    m_state = std::move(next);
    if (!sameOrders) {
        m_orderIndex.clear();
        m_orderIndex.reserve(m_state.orders.size());
        for (qsizetype i = 0; i < m_state.orders.size(); ++i)
            m_orderIndex.insert(m_state.orders[i].id, i);
    }
    // Emitted after the index is rebuilt, so a listener calling findOrder gets a row of the new
    // list.
    Q_EMIT stateChanged();
}

// Returns null for an unknown id. The pointer leads into the current order list, so do not keep it
// across a publish, which replaces that list.
const OrderEntity *KdsNotifier::findOrder(const QString &orderId) const
{
    const auto it = m_orderIndex.constFind(orderId);
    return it == m_orderIndex.constEnd() ? nullptr : &m_state.orders[*it];
}

// Read from the configuration on each call, not cached. Comparing it with the list stored in a
// request is how a change of stations is noticed.
QStringList KdsNotifier::stationIds() const
{
    return m_config.selectedKdsGroupIds();
}

std::optional<QString> KdsNotifier::cookId() const
{
    return m_session.userId();
}

QString KdsNotifier::failureText(std::exception_ptr error)
{
    return exceptionMessage(error, QStringLiteral("Unknown exception"));
}

// The returned future completes once a feed asked for after this call has been dealt with, whether
// it loaded, failed or was given up; it carries no exception. If request A is out and B and C ask,
// both share one trailing request sent after A's answer, because A may have been read on the
// server before the change that made them ask.
QFuture<void> KdsNotifier::refresh(bool silent)
{
    if (!silent)
        publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    // A request out for stations this screen no longer shows is nobody's. Any
    // other is waited for: giving it up for a newer one would starve the board
    // whenever asks come faster than the feed's round trip.
    QFuture<void> asked = askAfterAnswer(silent);
    if (m_feedOut && m_feedOut->stationIds != stationIds())
        dropFeedRequest();
    // Sending empties m_trailingRefresh, which is why the future was fetched from it beforehand.
    sendTrailingRefresh();
    return asked;
}

void KdsNotifier::sendFeedRequest(bool silent, Completer<void> done)
{
    // Tells this request's answer from that of an earlier one given up, which may still arrive
    // later.
    const quint64 serial = ++m_generation;
    // A retry tap joined to a request out shows loading until its own answer.
    if (!silent && !m_state.isLoading)
        publish(m_state.copyWith({.isLoading = true}));
    // Filled in before the backend is called: the call reads its stations and abort handle from
    // here, and the answer handler looks for the serial here. The action mark is also taken before
    // sending, so actions that run while the feed travels can be recognised.
    m_feedOut = FeedRequest{.serial = serial, .actionMark = m_actions.mark(), .stationIds = stationIds(), .abort = {}};
    qCInfo(lcTiming).noquote() << "feed asked" << TimingMarks::monotonicNs();
    whenDone(guarded([&] { return m_api.listActiveOrders(m_feedOut->stationIds, m_feedOut->abort); }), this,
             [this, serial, silent, done](QFuture<KdsFeedDto> answer) mutable {
                 // Before our waiters run: whatever they ask next joins it. A
                 // request given up leaves what follows to whoever gave it up.
                 if (takeFeedAnswer(serial, silent, answer))
                     sendTrailingRefresh();
                 done.complete();
             });
}

// Returns whether the answer belonged to the request now out, which tells the handler if it may
// send the trailing ask. A failed feed also returns true, as it too frees the slot.
bool KdsNotifier::takeFeedAnswer(quint64 serial, bool silent, QFuture<KdsFeedDto> &answer)
{
    // Say request 4 was dropped for a change of stations and 5 is out: the late answer to 4 sees
    // serial 5 and leaves both the board and request 5 alone.
    if (!m_feedOut || m_feedOut->serial != serial)
        return false; // given up
    const FeedRequest request = *std::exchange(m_feedOut, std::nullopt);
    // The stations can change without a refresh being asked, so they are compared again here. The
    // new ask is just recorded; the handler sends it on return. Waiters of the old request are
    // released without waiting for the repeat.
    if (request.stationIds != stationIds()) {
        // Asked for other stations than the screen shows now: ask again.
        qCInfo(lcTiming).noquote() << "feed dropped" << TimingMarks::monotonicNs();
        (void)askAfterAnswer(silent);
        return true;
    }
    try {
        const KdsFeedDto dto = answer.result();
        qCInfo(lcTiming).noquote() << "feed read" << TimingMarks::monotonicNs();
        KdsBoardFeed feed = KdsMapper::feedFromDto(dto, m_scheduler.now());
        // The feed may predate a tap whose guess is already on the board, so it is not applied
        // directly: the guard gets the tickets now shown and the mark from before the request
        // left.
        feed.orders = m_actions.guard(feed.orders, m_state.orders, request.actionMark);
        applyFeed(feed);
        qCInfo(lcTiming).noquote() << "feed applied" << TimingMarks::monotonicNs();
    } catch (...) {
        qCInfo(lcTiming).noquote() << "feed failed" << TimingMarks::monotonicNs();
        // Reached for a feed that cannot be mapped as well as for a failed call; both count as one
        // more failure.
        recordFailure(failureText(std::current_exception()), silent);
    }
    return true;
}

QFuture<void> KdsNotifier::askAfterAnswer(bool silent)
{
    if (!m_trailingRefresh)
        m_trailingRefresh.emplace();
    // One loud ask makes the shared request loud, and later silent ones cannot quiet it: a poll
    // joined by a retry tap gives true && false, so a failure is shown to the person who tapped.
    m_trailingRefresh->silent = m_trailingRefresh->silent && silent;
    return m_trailingRefresh->done.future();
}

void KdsNotifier::sendTrailingRefresh()
{
    if (m_feedOut || !m_trailingRefresh)
        return;
    // Taken out before sending, so an ask made while this request is out opens a new trailing
    // refresh instead of joining one that has already left.
    const TrailingRefresh trailing = *std::exchange(m_trailingRefresh, std::nullopt);
    sendFeedRequest(trailing.silent, trailing.done);
}

void KdsNotifier::applyFeed(const KdsBoardFeed &feed)
{
    QSet<QString> lineIds;
    for (const OrderEntity &order : feed.orders)
        for (const OrderItemEntity &item : order.items)
            lineIds.insert(item.id);
    // A line that left the board would otherwise stay marked busy. With busy lines a and b and a
    // feed holding a and c, just a remains.
    QSet<QString> busy;
    for (const QString &id : std::as_const(m_state.busyItemIds))
        if (lineIds.contains(id))
            busy.insert(id);
    publish(m_state.copyWith({.orders = feed.orders,
                              .serverTime = feed.serverTime,
                              .clockSkew = feed.clockSkew,
                              .targets = feed.targets,
                              .busyItemIds = busy,
                              .isLoading = false,
                              .lastSuccessAt = m_scheduler.now(),
                              .consecutiveFailures = 0,
                              .clearError = true}));
    // Comes after the publish, so a listener already reads the new tickets, and not after a failed
    // feed.
    Q_EMIT feedLoaded();
}

// The tickets already on the board stay. A silent failure leaves its trace in the time and the
// count, say from 2 to 3, without putting up an error text.
void KdsNotifier::recordFailure(const QString &text, bool silent)
{
    KdsState::Changes changes{.isLoading = false,
                              .lastFailureAt = m_scheduler.now(),
                              .consecutiveFailures = m_state.consecutiveFailures + 1};
    if (!silent)
        changes.errorMessage = text;
    publish(m_state.copyWith(changes));
}

QList<OrderEntity> KdsNotifier::ordersWith(const QString &orderId,
                                           const std::function<OrderEntity(const OrderEntity &)> &change) const
{
    // A copy, detached by the loop below, so the published state and any snapshot sharing its data
    // stay as they were. An unknown id changes no ticket.
    QList<OrderEntity> orders = m_state.orders;
    for (OrderEntity &order : orders)
        if (order.id == orderId)
            order = change(order);
    return orders;
}

QList<OrderEntity> KdsNotifier::ordersWithout(const QString &orderId) const
{
    QList<OrderEntity> orders = m_state.orders;
    orders.removeIf([&](const OrderEntity &o) { return o.id == orderId; });
    return orders;
}

// Puts the ticket list from before the action back and shows the message. Busy lines, loading flag
// and feed times are not passed, as they do not belong to the guess.
void KdsNotifier::rollback(const QList<OrderEntity> &snapshot, const QString &message)
{
    publish(m_state.copyWith({.orders = snapshot, .errorMessage = message}));
}

// Marks this screen's lines ready and leaves lines routed to other stations alone. With an own
// line cooking, another station's line cooking and an own line ready, just the first changes. The
// ticket's own status is not set here.
OrderEntity KdsNotifier::platedLocally(const OrderEntity &order)
{
    QList<OrderItemEntity> items = order.items;
    for (OrderItemEntity &item : items)
        if (item.routing != KdsRouting::other && item.status != KitchenItemStatus::ready)
            item = item.copyWith({.status = KitchenItemStatus::ready});
    return order.copyWith({.items = items});
}

// The server's words differ from the enum's: a new ticket is "confirmed" and a cooking one
// "preparing". The switch has no default, so a compiler can warn about an added status; the last
// return serves values outside the enum.
QString KdsNotifier::targetStatusText(OrderStatus status)
{
    switch (status) {
    case OrderStatus::newOrder: return QStringLiteral("confirmed");
    case OrderStatus::cooking: return QStringLiteral("preparing");
    case OrderStatus::ready: return QStringLiteral("ready");
    case OrderStatus::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("confirmed");
}

// Second half of a ticket action, called after the guess is published, with the snapshot from
// before it. The returned future completes on failure too; the failure itself shows as the
// rollback and its error text, so callers can chain without handling exceptions.
template <typename T>
QFuture<void> KdsNotifier::finishOrderCall(const QString &orderId, QFuture<T> call, const QList<OrderEntity> &snapshot,
                                           bool refreshAfter, std::function<void()> onSuccess)
{
    Completer<void> done;
    m_actions.begin(orderId);
    whenDone(call, this, [this, orderId, snapshot, refreshAfter, onSuccess, done](QFuture<T> answer) mutable {
        // Ended before the refresh below is asked, so a request sent by it takes its mark with
        // this action already closed.
        m_actions.end(orderId);
        try {
            throwIfFailed(answer);
        } catch (...) {
            rollback(snapshot, failureText(std::current_exception()));
            done.complete();
            return;
        }
        // Runs as soon as the server has accepted, without waiting for the feed, and is skipped
        // after a failure.
        if (onSuccess)
            onSuccess();
        if (!refreshAfter) {
            done.complete();
            return;
        }
        whenDone(refresh(true), this, [done](QFuture<void>) mutable { done.complete(); });
    });
    return done.future();
}

QFuture<void> KdsNotifier::setItemStatus(QString itemId, QString orderId, KitchenItemStatus status,
                                         std::optional<int> quantity)
{
    const QList<OrderEntity> snapshot = m_state.orders;
    const OrderEntity *order = m_state.findOrder(orderId);
    const OrderItemEntity *line = order ? order->findItem(itemId) : nullptr;
    // Nothing is sent for a line that is unknown, belongs to another station or already has the
    // status, so a repeated tap costs no call.
    if (!line || line->routing == KdsRouting::other || line->status == status)
        return readyFuture();

    // Holds the id by value because the answer handler keeps a copy and uses it after this method
    // has returned.
    auto replaceLine = [itemId](const OrderEntity &o, const std::function<OrderItemEntity(const OrderItemEntity &)> &f) {
        QList<OrderItemEntity> items = o.items;
        for (OrderItemEntity &item : items)
            if (item.id == itemId)
                item = f(item);
        return o.copyWith({.items = items});
    };
    QSet<QString> busy = m_state.busyItemIds;
    busy.insert(itemId);
    publish(m_state.copyWith(
        {.orders = ordersWith(orderId,
                              [&](const OrderEntity &o) {
                                  return replaceLine(o, [status](const OrderItemEntity &i) {
                                      return i.copyWith({.status = status});
                                  });
                              }),
         .busyItemIds = busy}));

    Completer<void> done;
    const std::optional<QString> employee = cookId();
    m_actions.begin(orderId);
    whenDone(guarded([&] { return m_api.updateItemStatus(orderId, itemId, status, quantity, employee); }), this,
             [this, snapshot, itemId, orderId, replaceLine, done](QFuture<KdsItemStatusResultDto> answer) mutable {
                 m_actions.end(orderId);
                 // Read afresh from the state. If line a was tapped and then line b, the set from
                 // a's tap lacks b; removing a from the current set leaves b busy, as it should
                 // be.
                 QSet<QString> busy = m_state.busyItemIds;
                 busy.remove(itemId);
                 try {
                     const KdsItemStatusResultDto result = answer.result();
                     const KitchenItemStatus answered = kitchenItemStatusFromWire(result.itemStatus);
                     const std::optional<OrderItemEntity> fromServer =
                         result.item ? std::optional(KdsMapper::itemFromDto(*result.item)) : std::nullopt;
                     // Applied to the tickets as they are now, not to the snapshot, so changes
                     // since the tap survive. The line sent by the server replaces the local one
                     // whole; without it, just the answered status is taken over.
                     const QList<OrderEntity> orders = ordersWith(orderId, [&](const OrderEntity &o) {
                         return replaceLine(o, [&](const OrderItemEntity &current) {
                             return fromServer ? *fromServer : current.copyWith({.status = answered});
                         });
                     });
                     publish(m_state.copyWith({.orders = orders, .busyItemIds = busy}));
                 } catch (...) {
                     publish(m_state.copyWith({.orders = snapshot,
                                               .busyItemIds = busy,
                                               .errorMessage = failureText(std::current_exception())}));
                     done.complete();
                     return;
                 }
                 whenDone(refresh(true), this, [done](QFuture<void>) mutable { done.complete(); });
             });
    return done.future();
}

// Copies what the record needs at once, because the ticket may have left the board when the
// returned function runs. The time is filled in at that moment, so it marks the server's
// acceptance and not the tap.
std::function<void()> KdsNotifier::announceBump(const OrderEntity &order, KdsBumpOutcome outcome, OrderStatus before)
{
    return [this, record = KdsBumpRecord{.orderId = order.id,
                                         .orderNumber = order.orderNumber,
                                         .before = before,
                                         .outcome = outcome,
                                         .at = {}}]() mutable {
        record.at = m_scheduler.now();
        Q_EMIT orderBumped(record);
    };
}

template <typename T>
QFuture<T> KdsNotifier::whileInFlight(const QString &orderId, QFuture<T> call)
{
    // Blocks further bumps, serves and stop acknowledgements of this ticket until the call
    // settles, so a double tap cannot advance it two steps.
    m_ticketsInFlight.insert(orderId);
    // Taking the future itself, the continuation also runs after a failure, so the mark is removed
    // either way. It has no context object and may outlive the notifier, hence the QPointer. The
    // mark is gone before the returned future finishes, so handlers chained on it may act on the
    // ticket again.
    return call.then(QtFuture::Launch::Sync, [guard = QPointer<KdsNotifier>(this), orderId](QFuture<T> answer) {
        if (guard)
            guard->m_ticketsInFlight.remove(orderId);
        // Passes the outcome on: a stored exception is rethrown here and fails the returned future
        // too.
        if constexpr (std::is_void_v<T>)
            throwIfFailed(answer);
        else
            return answer.result();
    });
}

QFuture<void> KdsNotifier::startCooking(QString orderId)
{
    if (m_ticketsInFlight.contains(orderId))
        return readyFuture();
    const QList<OrderEntity> snapshot = m_state.orders;
    std::function<void()> announce;
    // Built before the publish, which replaces the list this pointer leads into. For an unknown
    // ticket it stays empty and nothing is announced, though the call is still made.
    if (const OrderEntity *order = m_state.findOrder(orderId))
        announce = announceBump(*order, KdsBumpOutcome::cooking, order->status);
    publish(m_state.copyWith({.orders = ordersWith(orderId, [](const OrderEntity &o) {
                                  return o.copyWith({.status = OrderStatus::cooking});
                              })}));
    const QStringList ids = stationIds();
    return finishOrderCall(orderId, whileInFlight(orderId, guarded([&] { return m_api.bumpOrder(orderId, ids); })),
                           snapshot, true, announce);
}

QFuture<void> KdsNotifier::bumpOrder(QString orderId)
{
    if (m_ticketsInFlight.contains(orderId))
        return readyFuture();
    const QList<OrderEntity> snapshot = m_state.orders;
    const OrderEntity *order = m_state.findOrder(orderId);
    if (!order)
        return readyFuture();
    // Tested before the frozen check, so a paid and complete ticket can leave the board even when
    // frozen. A paid ticket with lines still open falls to the next check and stays.
    if (order->paid && order->isScreenComplete())
        return serveOrder(orderId);
    if (order->frozen || order->paid)
        return readyFuture();
    std::function<void()> announce;
    // Moves the ticket one step: new to cooking, cooking to plated lines, ready to off the board.
    // The last two share the backend call below, while startCooking makes its own.
    switch (order->status) {
    case OrderStatus::newOrder:
        return startCooking(orderId);
    case OrderStatus::cancelled:
        return readyFuture();
    case OrderStatus::cooking:
        announce = announceBump(*order, KdsBumpOutcome::ready, order->status);
        publish(m_state.copyWith({.orders = ordersWith(orderId, &KdsNotifier::platedLocally)}));
        break;
    case OrderStatus::ready:
        announce = announceBump(*order, KdsBumpOutcome::served, order->status);
        publish(m_state.copyWith({.orders = ordersWithout(orderId)}));
        break;
    }
    const QStringList ids = stationIds();
    return finishOrderCall(orderId, whileInFlight(orderId, guarded([&] { return m_api.bumpOrder(orderId, ids); })),
                           snapshot, true, announce);
}

QFuture<void> KdsNotifier::serveOrder(QString orderId)
{
    if (m_ticketsInFlight.contains(orderId))
        return readyFuture();
    const QList<OrderEntity> snapshot = m_state.orders;
    const OrderEntity *order = m_state.findOrder(orderId);
    if (!order)
        return readyFuture();
    // A complete ticket goes back as ready: recalling it to cooking would
    // send its finished lines back to the stove.
    const OrderStatus before = order->isScreenComplete() && order->status != OrderStatus::cancelled
        ? OrderStatus::ready
        : order->status;
    const std::function<void()> announce = announceBump(*order, KdsBumpOutcome::served, before);
    publish(m_state.copyWith({.orders = ordersWithout(orderId)}));
    // The next periodic refresh confirms the removal.
    return finishOrderCall(orderId, whileInFlight(orderId, guarded([&] { return m_api.serveOrder(orderId); })),
                           snapshot, false, announce);
}

QFuture<void> KdsNotifier::changeOrderStatus(QString orderId, OrderStatus status)
{
    const QList<OrderEntity> snapshot = m_state.orders;
    // Ready is shown through the lines, as in bumpOrder; other statuses are set on the ticket
    // itself. Whatever the target, the request goes out as a recall carrying the status word.
    if (status == OrderStatus::ready) {
        publish(m_state.copyWith({.orders = ordersWith(orderId, &KdsNotifier::platedLocally)}));
    } else {
        publish(m_state.copyWith({.orders = ordersWith(orderId, [status](const OrderEntity &o) {
                                      return o.copyWith({.status = status});
                                  })}));
    }
    const QStringList ids = stationIds();
    const QString target = targetStatusText(status);
    return finishOrderCall(orderId, guarded([&] { return m_api.recallOrder(orderId, ids, target); }), snapshot,
                           true);
}

// Makes no guess on the board, so there is no snapshot to restore. True means the server accepted
// the recall and the refresh after it has ended; that refresh may itself have failed, so the
// ticket need not be on the board yet.
QFuture<bool> KdsNotifier::recallOrder(QString orderId, OrderStatus status)
{
    Completer<bool> done;
    const QStringList ids = stationIds();
    const QString target = targetStatusText(status);
    whenDone(guarded([&] { return m_api.recallOrder(orderId, ids, target); }), this,
             [this, done](QFuture<KdsOrderDto> answer) mutable {
                 try {
                     throwIfFailed(answer);
                 } catch (...) {
                     // The tickets as they are now: a refresh since the tap stays.
                     publish(m_state.copyWith({.errorMessage = failureText(std::current_exception())}));
                     done.complete(false);
                     return;
                 }
                 whenDone(refresh(true), this, [done](QFuture<void>) mutable { done.complete(true); });
             });
    return done.future();
}

QFuture<void> KdsNotifier::cancelOrder(QString orderId)
{
    return changeOrderStatus(orderId, OrderStatus::cancelled);
}

QFuture<void> KdsNotifier::acknowledgeCancellation(QString cancellationId, QString orderId)
{
    const QList<OrderEntity> snapshot = m_state.orders;
    publish(m_state.copyWith({.orders = ordersWith(orderId, [&](const OrderEntity &o) {
                                  QList<KdsCancellationEntity> rest = o.cancellations;
                                  rest.removeIf([&](const KdsCancellationEntity &c) { return c.id == cancellationId; });
                                  return o.copyWith({.cancellations = rest});
                              })}));
    const std::optional<QString> employee = cookId();
    return finishOrderCall(orderId,
                           guarded([&] { return m_api.acknowledgeCancellation(cancellationId, employee); }),
                           snapshot, true);
}

// Handles the first id and calls itself with the rest once that one has settled, its refresh
// included: c1, refresh, c2, refresh, then the empty list ends the chain. Run side by side, a
// failure of c1 would restore a snapshot that still holds c2. A failed id does not stop the ones
// after it.
QFuture<void> KdsNotifier::acknowledgeEach(QList<QString> cancellationIds, const QString &orderId)
{
    if (cancellationIds.isEmpty())
        return readyFuture();
    const QString first = cancellationIds.takeFirst();
    Completer<void> done;
    whenDone(acknowledgeCancellation(first, orderId), this,
             [this, rest = std::move(cancellationIds), orderId, done](QFuture<void>) mutable {
                 whenDone(acknowledgeEach(rest, orderId), this, [done](QFuture<void>) mutable { done.complete(); });
             });
    return done.future();
}

QFuture<void> KdsNotifier::acknowledgeStop(QString orderId)
{
    const OrderEntity *order = m_state.findOrder(orderId);
    if (!order || m_ticketsInFlight.contains(orderId))
        return readyFuture();
    const QList<OrderEntity> snapshot = m_state.orders;
    // The ids are copied out because each acknowledgement publishes a new list, after which the
    // order pointer must not be used.
    QList<QString> live;
    for (const KdsCancellationEntity &c : order->liveCancellations())
        live.append(c.id);
    Completer<void> done;
    whenDone(acknowledgeEach(live, orderId), this, [this, orderId, snapshot, done](QFuture<void>) mutable {
        // The ticket leaves the board after its cancellations are through but before the stop call
        // is answered; a failure of that call brings it back.
        publish(m_state.copyWith({.orders = ordersWithout(orderId)}));
        whenDone(finishOrderCall(orderId, guarded([&] { return m_api.acknowledgeStop(orderId); }), snapshot, false),
                 this,
                 [done](QFuture<void>) mutable { done.complete(); });
    });
    // Its cancellations go one by one while the ticket stays on the board.
    return whileInFlight(orderId, done.future());
}

QFuture<BulkStatusResultDto> KdsNotifier::bulkChangeStatus(const QStringList &orderIds, OrderStatus status)
{
    Completer<BulkStatusResultDto> done;
    const QStringList ids = stationIds();
    const QString target = targetStatusText(status);
    whenDone(guarded([&] { return m_api.bulkUpdateStatus(ids, orderIds, target); }), this,
             [this, done](QFuture<BulkStatusResultDto> answer) mutable {
                 BulkStatusResultDto result;
                 try {
                     result = answer.result();
                 } catch (...) {
                     // Unlike the single-ticket actions, a failure goes to the caller through the
                     // future and sets no error text on the board. Nothing was changed locally, so
                     // there is nothing to undo.
                     done.fail(std::current_exception());
                     return;
                 }
                 whenDone(refresh(true), this, [done, result](QFuture<void>) mutable { done.complete(result); });
             });
    return done.future();
}

// Entry for callers that have plain strings and numbers. A quantity of 3 is passed on; 0 or less
// means none was given.
void KdsNotifier::setItemStatusWire(const QString &itemId, const QString &orderId, const QString &status,
                                    int quantity)
{
    (void)setItemStatus(itemId, orderId, kitchenItemStatusFromWire(status),
                        quantity > 0 ? std::optional<int>(quantity) : std::nullopt);
}

// Takes the enum's own name, not the server's word; a name that matches no status does nothing.
void KdsNotifier::changeStatusByName(const QString &orderId, const QString &statusName)
{
    for (OrderStatus status : kAllOrderStatuses) {
        if (name(status) == statusName) {
            (void)changeOrderStatus(orderId, status);
            return;
        }
    }
}

const Provider<KdsNotifier> kdsNotifierProvider("kdsNotifierProvider", [](ProviderRef &ref) {
    auto live = ref.watch(wsClientProvider);
    auto repository = ref.watch(kdsRepositoryProvider);
    auto config = ref.read(connectionConfigProvider);
    auto session = ref.read(sessionStorageProvider);
    auto scheduler = ref.read(schedulerProvider);
    auto backend = std::make_shared<KdsRepositoryBackend>(*repository);
    // The notifier keeps plain references to these objects, so they are handed to the holder along
    // with it; the backend in particular is created here and has no other owner.
    auto notifier = laterDeletedHolder(new KdsNotifier(*backend, *config, *session, *scheduler),
                                       {live, repository, config, session, scheduler, backend},
                                       [](KdsNotifier *n) { n->dispose(); });
    // The dispose hook holds it weakly, so registering the hook does not itself keep the notifier
    // alive.
    std::weak_ptr<KdsNotifier> weak = notifier;
    ref.onDispose([weak] {
        if (auto n = weak.lock())
            n->dispose();
    });
    // The board outlives a sign-out, but the feed it asked for is nobody's now.
    QObject::connect(&ref.container(), &AppContainer::invalidated, notifier.get(),
                     [n = notifier.get(), session](const QString &name) {
                         // The signal names whichever provider was invalidated, so both the name
                         // and the missing login are checked: a sign-in passes through here
                         // without effect. Just the feed is given up; timers and tickets stay.
                         if (name == QLatin1String(authStateProvider.name()) && !session->isLoggedIn())
                             n->giveUpFeed();
                     });
    // Comes last, when the dispose and sign-out hooks are in place, since it opens the socket and
    // starts the timers.
    notifier->build(live.get());
    return notifier;
});
