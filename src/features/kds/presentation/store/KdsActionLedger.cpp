/*
 * Stamps tickets from one rising counter as actions begin and end, then merges a feed answer with
 * the board by comparing those stamps with the mark its request was sent at.
 */
#include "features/kds/presentation/store/KdsActionLedger.h"

#include <QSet>

void KdsActionLedger::begin(const QString &orderId)
{
    Ticket &ticket = m_tickets[orderId];
    ++ticket.inFlight;
    ticket.lastMark = ++m_mark;
}

void KdsActionLedger::end(const QString &orderId)
{
    const auto it = m_tickets.find(orderId);
    // Nothing is left to close if clear() dropped the ticket while its action was running.
    if (it == m_tickets.end())
        return;
    it->inFlight = std::max(0, it->inFlight - 1);
    // With begin at 1, a request sent at mark 1 and end at 2, the ticket stays ahead of that
    // answer; a request sent at mark 2 replaces it.
    it->lastMark = ++m_mark;
}

QList<OrderEntity> KdsActionLedger::guard(const QList<OrderEntity> &answered, const QList<OrderEntity> &shown,
                                          quint64 sentMark)
{
    QSet<QString> ahead;
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        if (isAhead(*it, sentMark)) {
            ahead.insert(it.key());
            ++it;
        } else {
            it = m_tickets.erase(it);
        }
    }
    if (ahead.isEmpty())
        return answered;

    QHash<QString, const OrderEntity *> shownById;
    for (const OrderEntity &order : shown)
        if (ahead.contains(order.id))
            shownById.insert(order.id, &order);
    // take() removes each ticket as it is placed, so what remains in shownById is missing from the
    // answer.
    QList<OrderEntity> orders;
    orders.reserve(answered.size() + shownById.size());
    for (const OrderEntity &order : answered) {
        if (!ahead.contains(order.id)) {
            orders.append(order);
        } else if (const OrderEntity *kept = shownById.take(order.id)) {
            orders.append(*kept);
        }
    }
    // Shown, absent from the answer: the answer predates what keeps it here.
    for (const OrderEntity &order : shown)
        if (shownById.contains(order.id))
            orders.append(order);
    return orders;
}
