/*
 * Turns the board's tickets and settings into what is drawn. Both list functions copy the entries
 * that pass a filter and then sort the copy, leaving the input untouched. The order of lines
 * follows the settings, that of tickets is fixed.
 */
#include "features/kds/domain/rules/KdsBoardViews.h"

#include "features/kds/domain/rules/KdsLineRules.h"

#include <algorithm>

KdsLineComparator kdsLineComparator(KdsItemSort sort)
{
    switch (sort) {
    case KdsItemSort::firedAt: return kdsCompareLinesByFiredAt;
    case KdsItemSort::name: return kdsCompareLinesByName;
    case KdsItemSort::status: return kdsCompareLinesByStatus;
    }
    return kdsCompareLinesByFiredAt;
}

QList<OrderItemEntity> visibleItemsFor(const OrderEntity &order, const KdsBoardSettings &settings)
{
    QList<OrderItemEntity> lines;
    // Only the status filter applies here; lines routed to other stations are kept.
    for (const OrderItemEntity &line : order.items) {
        if (settings.showsStatus(line.status))
            lines.append(line);
    }
    // Stable, so lines equal under the comparator keep the server's order.
    const KdsLineComparator compare = kdsLineComparator(settings.itemSort);
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const OrderItemEntity &a, const OrderItemEntity &b) { return compare(a, b) < 0; });
    return lines;
}

QList<OrderEntity> kdsFilterOrders(const QList<OrderEntity> &orders, const KdsBoardSettings &settings)
{
    QList<OrderEntity> kept;
    for (const OrderEntity &order : orders) {
        if (order.hasStopContent() || settings.showsOrderType(order.orderType))
            kept.append(order);
    }
    // A ticket with an invalid fire time sorts first, as kdsCompareInstants puts invalid before
    // valid.
    std::stable_sort(kept.begin(), kept.end(), [](const OrderEntity &a, const OrderEntity &b) {
        if (const int c = kdsCompareInstants(a.firedAt, b.firedAt))
            return c < 0;
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
    return kept;
}
