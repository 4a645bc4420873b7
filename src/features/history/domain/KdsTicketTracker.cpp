/*
 * Compares each board snapshot with what was tracked before and turns the differences into history
 * events. observe walks the orders, announces those it isn't tracking, reports changes of
 * stations, lines, completion, stop and cancellation for the others, and finally reports tracked
 * tickets missing from the snapshot as left. The fire time fixed at first sight is part of the
 * ticket's key in its later events, and is remembered for a while after it leaves. Each call must
 * therefore pass the whole board, as a partial list would make the missing tickets leave.
 */
#include "features/history/domain/KdsTicketTracker.h"

#include <QSet>

#include <algorithm>

namespace {

KdsHistoryEvent lineEvent(KdsHistoryEventKind kind, const QString &orderId, qint64 firedAt, qint64 at,
                          const OrderItemEntity &line, const QStringList &stations)
{
    KdsHistoryEvent e;
    e.kind = kind;
    e.orderId = orderId;
    e.firedAt = firedAt;
    e.at = at;
    e.lineId = line.id;
    e.productId = line.productId;
    e.productName = line.productName;
    // Weighed lines carry their amount, the others their count, in the same field.
    e.quantity = line.isWeighed() ? line.amount : double(line.quantity);
    if (line.firedAt && line.firedAt->isValid())
        e.lineFiredAt = line.firedAt->toMSecsSinceEpoch();
    e.stations = stations;
    return e;
}

KdsHistoryEvent ticketEvent(KdsHistoryEventKind kind, const QString &orderId, qint64 firedAt, qint64 at)
{
    KdsHistoryEvent e;
    e.kind = kind;
    e.orderId = orderId;
    e.firedAt = firedAt;
    e.at = at;
    return e;
}

// The ticket as this screen first saw it, or saw it again on more stations.
KdsHistoryEvent seenEvent(const OrderEntity &order, const QStringList &stations, qint64 firedAt,
                          const KdsTicketTracker::Context &context)
{
    KdsHistoryEvent seen = ticketEvent(KdsHistoryEventKind::seen, order.id, firedAt, context.now);
    seen.orderNumber = order.orderNumber;
    seen.serviceMode = wire(order.orderType);
    seen.channel = wire(order.source);
    seen.stations = stations;
    seen.targetMinutes = context.targets.minutesFor(order.orderType);
    return seen;
}

bool isMine(const OrderItemEntity &line)
{
    return line.routing == KdsRouting::mine;
}

} // namespace

QStringList KdsTicketTracker::lineStations(const OrderItemEntity &line, const QStringList &stations)
{
    QStringList mine;
    for (const QString &group : line.kdsGroupIds)
        if (stations.contains(group) && !mine.contains(group))
            mine.append(group);
    // None of the line's groups is ours, so it keeps all its named groups rather than no station.
    // Groups grill and bar give bar when ours is bar, but both when ours is pizza.
    if (mine.isEmpty())
        for (const QString &group : line.kdsGroupIds)
            if (!group.isEmpty() && !mine.contains(group))
                mine.append(group);
    return mine;
}

QStringList KdsTicketTracker::ticketStations(const OrderEntity &order, const QStringList &stations)
{
    QStringList out;
    for (const OrderItemEntity &line : order.items)
        if (isMine(line))
            for (const QString &s : lineStations(line, stations))
                if (!out.contains(s))
                    out.append(s);
    // Sorted, because observe compares this list with the stored one and a new line order alone
    // must not look like a change.
    std::sort(out.begin(), out.end());
    return out;
}

// Looks on the board first, then among the recently left, so a ticket's fire time can still be
// found after it leaves, until kRememberLeft newer departures push it out.
std::optional<qint64> KdsTicketTracker::firedAtOf(const QString &orderId) const
{
    if (const auto it = m_board.constFind(orderId); it != m_board.constEnd())
        return it->firedAt;
    if (const auto it = m_left.constFind(orderId); it != m_left.constEnd())
        return *it;
    return std::nullopt;
}

void KdsTicketTracker::rememberLeft(const QString &orderId, qint64 firedAt)
{
    // An id already listed isn't queued twice, so m_leftOrder and m_left stay the same size and
    // the loop below drops the oldest departures first.
    if (!m_left.contains(orderId))
        m_leftOrder.append(orderId);
    m_left.insert(orderId, firedAt);
    while (m_leftOrder.size() > kRememberLeft)
        m_left.remove(m_leftOrder.takeFirst());
}

QList<KdsHistoryEvent> KdsTicketTracker::observe(const QList<OrderEntity> &orders, const Context &context)
{
    QList<KdsHistoryEvent> events;
    QSet<QString> present;
    present.reserve(orders.size());
    for (const OrderEntity &order : orders) {
        present.insert(order.id);
        const QStringList stations = ticketStations(order, context.stations);
        const bool complete = order.isScreenComplete();
        const bool cancelled = order.status == OrderStatus::cancelled;
        auto it = m_board.find(order.id);
        if (it == m_board.end()) {
            // Back from the recently left (a recall, a refused serve) keeps its key.
            Tracked t;
            const auto left = m_left.constFind(order.id);
            // A remembered fire time wins over the order's own; without either, the time of this
            // first sight is used.
            t.firedAt = left != m_left.constEnd() ? *left
                : order.firedAt.isValid()       ? order.firedAt.toMSecsSinceEpoch()
                                                : context.now;
            if (left != m_left.constEnd()) {
                m_left.remove(order.id);
                m_leftOrder.removeOne(order.id);
            }
            // Statuses are only stored: a line already cooking or ready at first sight, like a
            // ticket already complete, yields no event for it, since the moment it happened isn't
            // known here.
            for (const OrderItemEntity &line : order.items)
                if (isMine(line))
                    t.lines.insert(line.id, line.status);
            t.stations = stations;
            t.complete = complete;
            t.stopped = order.stop;
            t.cancelled = cancelled;
            events.append(seenEvent(order, stations, t.firedAt, context));
            // Stopped or cancelled before it came here: known from now on.
            if (order.stop)
                events.append(ticketEvent(KdsHistoryEventKind::stopped, order.id, t.firedAt, context.now));
            if (cancelled)
                events.append(ticketEvent(KdsHistoryEventKind::cancelled, order.id, t.firedAt, context.now));
            m_board.insert(order.id, t);
            continue;
        }
        Tracked &t = *it;
        if (stations != t.stations) {
            // Stations are only added. From bar to grill gives bar and grill and a new seen event;
            // going back to bar alone changes nothing.
            QStringList merged = t.stations;
            for (const QString &s : stations)
                if (!merged.contains(s))
                    merged.append(s);
            std::sort(merged.begin(), merged.end());
            if (merged != t.stations) {
                events.append(seenEvent(order, merged, t.firedAt, context));
                t.stations = merged;
            }
        }
        for (const OrderItemEntity &line : order.items) {
            if (!isMine(line))
                continue;
            const auto was = t.lines.constFind(line.id);
            if (was == t.lines.constEnd()) {
                // A late addition: its status at first sight, as for a new ticket.
                t.lines.insert(line.id, line.status);
                continue;
            }
            const KitchenItemStatus before = *was;
            const KitchenItemStatus now = line.status;
            if (before == now)
                continue;
            const QStringList lineSt = lineStations(line, context.stations);
            // Relies on the statuses being declared in order of progress. A line going straight
            // from pending to ready gives lineReady without lineStarted.
            if (now > before) {
                if (before == KitchenItemStatus::pending && now == KitchenItemStatus::cooking)
                    events.append(lineEvent(KdsHistoryEventKind::lineStarted, order.id, t.firedAt, context.now, line, lineSt));
                if (now == KitchenItemStatus::ready)
                    events.append(lineEvent(KdsHistoryEventKind::lineReady, order.id, t.firedAt, context.now, line, lineSt));
            } else {
                KdsHistoryEvent back = lineEvent(KdsHistoryEventKind::lineBack, order.id, t.firedAt, context.now, line, lineSt);
                back.detail = context.rollback ? QStringLiteral("rollback") : wire(now);
                events.append(back);
            }
            t.lines[line.id] = now;
        }
        // Follows the line events, so the line that completed the ticket is recorded before the
        // ticket's ready.
        if (complete != t.complete) {
            KdsHistoryEvent e = ticketEvent(complete ? KdsHistoryEventKind::ready : KdsHistoryEventKind::back,
                                            order.id, t.firedAt, context.now);
            if (!complete && context.rollback)
                e.detail = QStringLiteral("rollback");
            events.append(e);
            t.complete = complete;
        }
        if (order.stop && !t.stopped)
            events.append(ticketEvent(KdsHistoryEventKind::stopped, order.id, t.firedAt, context.now));
        // Stored even when the stop is lifted, which gives no event, so that a second stop is
        // reported again.
        t.stopped = order.stop;
        if (cancelled && !t.cancelled)
            events.append(ticketEvent(KdsHistoryEventKind::cancelled, order.id, t.firedAt, context.now));
        t.cancelled = cancelled;
    }
    // Ids are collected first because taking entries out of m_board while iterating it would upset
    // the iterator; sorting makes the order of the left events predictable.
    QStringList gone;
    for (auto it = m_board.cbegin(); it != m_board.cend(); ++it)
        if (!present.contains(it.key()))
            gone.append(it.key());
    std::sort(gone.begin(), gone.end());
    for (const QString &id : std::as_const(gone)) {
        // The fire time is read out as the entry goes, since both the event and rememberLeft need
        // it.
        const qint64 firedAt = m_board.take(id).firedAt;
        events.append(ticketEvent(KdsHistoryEventKind::left, id, firedAt, context.now));
        rememberLeft(id, firedAt);
    }
    return events;
}
