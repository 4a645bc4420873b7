/*
 * Compares each feed with what is remembered per ticket and returns the set of sounds that have
 * become due. Every cause is latched in the ticket's record, so it sounds once for as long as the
 * ticket is remembered.
 */
#include "features/kds/presentation/store/KdsAlertDetector.h"

#include "features/kds/domain/rules/KdsTicketTiming.h"

namespace {

// An order with no items, or with only items routed elsewhere, is neither recorded nor sounded.
bool isOwn(const OrderEntity &order)
{
    for (const OrderItemEntity &item : order.items)
        if (item.routing != KdsRouting::other)
            return true;
    return false;
}

bool isStopped(const OrderEntity &order)
{
    return order.stop || order.status == OrderStatus::cancelled;
}

bool isOverdue(const OrderEntity &order, const QDateTime &now, std::chrono::microseconds skew,
               const KdsTargetsDto &targets)
{
    if (isStopped(order) || order.status == OrderStatus::ready || order.isScreenComplete())
        return false;
    // Without a remaining time the ticket is not overdue, and neither is one with exactly zero
    // left.
    const auto left = kdsRemaining(kdsElapsed(order.firedAt, now, skew), targets.minutesFor(order.orderType));
    return left && left->count() < 0;
}

} // namespace

KdsAlertSet KdsAlertDetector::feed(const QList<OrderEntity> &orders, const QDateTime &now,
                                   std::chrono::microseconds clockSkew, const KdsTargetsDto &targets)
{
    // Before this feed is read: one that brings a forgotten ticket back sounds.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    forgetAbsent(nowMs);
    KdsAlertSet due;
    // The result is a set, so three new tickets in one feed still give one newTicket.
    const auto mark = [&](AlertSound sound) { due.set(size_t(sound)); };
    for (const OrderEntity &order : orders) {
        if (!isOwn(order))
            continue;
        auto seen = m_tickets.find(order.id);
        if (seen == m_tickets.end()) {
            seen = m_tickets.insert(order.id, Seen{});
            mark(AlertSound::newTicket);
        }
        seen->lastFeedMs = nowMs;
        if (isStopped(order) && !seen->stopped) {
            seen->stopped = true;
            mark(AlertSound::urgent);
        }
        for (const KdsCancellationEntity &c : order.liveCancellations())
            if (!seen->cancellations.contains(c.id)) {
                seen->cancellations.insert(c.id);
                mark(AlertSound::urgent);
            }
        if (!seen->overdue && isOverdue(order, now, clockSkew, targets)) {
            seen->overdue = true;
            mark(AlertSound::overdue);
        }
    }
    // The first feed fills the records but stays silent, so tickets already on the board at the
    // start do not all sound.
    if (!m_primed) {
        m_primed = true;
        return {};
    }
    return due;
}

void KdsAlertDetector::forgetAbsent(qint64 nowMs)
{
    const qint64 limit = std::chrono::milliseconds(kForgetAfter).count();
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        // A ticket missing for no longer than the limit keeps its record and returns without
        // sounding as new.
        if (nowMs - it->lastFeedMs > limit)
            it = m_tickets.erase(it);
        else
            ++it;
    }
}
