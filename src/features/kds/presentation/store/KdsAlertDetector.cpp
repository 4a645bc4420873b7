#include "features/kds/presentation/store/KdsAlertDetector.h"

#include "features/kds/domain/rules/KdsTicketTiming.h"

namespace {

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
    const auto left = kdsRemaining(kdsElapsed(order.firedAt, now, skew), targets.minutesFor(order.orderType));
    return left && left->count() < 0;
}

} // namespace

KdsAlertSet KdsAlertDetector::feed(const QList<OrderEntity> &orders, const QDateTime &now,
                                   std::chrono::microseconds clockSkew, const KdsTargetsDto &targets)
{
    KdsAlertSet due;
    const auto mark = [&](AlertSound sound) { due.set(size_t(sound)); };
    for (const OrderEntity &order : orders) {
        if (!isOwn(order))
            continue;
        if (!m_seenOrders.contains(order.id)) {
            m_seenOrders.insert(order.id);
            mark(AlertSound::newTicket);
        }
        if (isStopped(order) && !m_stopped.contains(order.id)) {
            m_stopped.insert(order.id);
            mark(AlertSound::urgent);
        }
        for (const KdsCancellationEntity &c : order.liveCancellations())
            if (!m_seenCancellations.contains(c.id)) {
                m_seenCancellations.insert(c.id);
                mark(AlertSound::urgent);
            }
        if (!m_overdue.contains(order.id) && isOverdue(order, now, clockSkew, targets)) {
            m_overdue.insert(order.id);
            mark(AlertSound::overdue);
        }
    }
    if (!m_primed) {
        m_primed = true;
        return {};
    }
    return due;
}
