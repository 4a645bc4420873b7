/*
 * Answers questions about an order and its items by working them out from the current fields at
 * each call, so no cached count can go stale. Changes are made on copies through copyWith, which
 * leaves the original untouched.
 */
#include "features/kds/domain/entities/OrderEntity.h"
#include "features/kds/domain/entities/OrderItemEntity.h"

#include <algorithm>
#include <limits>

OrderItemEntity OrderItemEntity::copyWith(const Changes &changes) const
{
    OrderItemEntity copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.readyQuantity)
        copy.readyQuantity = *changes.readyQuantity;
    return copy;
}

int OrderItemEntity::unfiredQuantity() const
{
    if (isWeighed())
        return 0;
    // Both come from the server, anywhere in the range of int: the difference
    // is taken wide and held to what an int can show.
    const qint64 unfired = qint64(orderedQuantity) - qint64(quantity);
    // Ordered 5 with quantity 3 gives 2, and ordered 2 with quantity 3 gives 0 instead of -1.
    return int(std::clamp<qint64>(unfired, 0, std::numeric_limits<int>::max()));
}

OrderEntity OrderEntity::copyWith(const Changes &changes) const
{
    OrderEntity copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    // A list that is set but empty still replaces the old one; only an unset field keeps its
    // value.
    if (changes.items)
        copy.items = *changes.items;
    if (changes.cancellations)
        copy.cancellations = *changes.cancellations;
    return copy;
}

QList<OrderItemEntity> OrderEntity::actionableItems() const
{
    QList<OrderItemEntity> out;
    for (const auto &item : items) {
        if (item.routing != KdsRouting::other)
            out.append(item);
    }
    return out;
}

// Uses the same routing filter as actionableItems and doneItems. The three must stay in step, or
// isScreenComplete compares different sets.
int OrderEntity::totalItems() const
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const OrderItemEntity &i) { return i.routing != KdsRouting::other; }));
}

int OrderEntity::doneItems() const
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const OrderItemEntity &i) {
        return i.routing != KdsRouting::other && i.status == KitchenItemStatus::ready;
    }));
}

bool OrderEntity::isScreenComplete() const
{
    const int total = totalItems();
    // Without the first test, an order with no actionable items would count as complete, since 0
    // equals 0.
    return total > 0 && doneItems() == total;
}

QList<KdsCancellationEntity> OrderEntity::liveCancellations() const
{
    QList<KdsCancellationEntity> out;
    for (const auto &c : cancellations) {
        if (c.isLive())
            out.append(c);
    }
    return out;
}

bool OrderEntity::hasStopContent() const
{
    return stop || status == OrderStatus::cancelled
        || std::any_of(cancellations.cbegin(), cancellations.cend(),
                       [](const KdsCancellationEntity &c) { return c.isLive(); });
}

// The pointer leads into items, so it must not be used after that list changes or the order is
// gone. With duplicate ids the first match wins.
const OrderItemEntity *OrderEntity::findItem(const QString &itemId) const
{
    for (const auto &item : items) {
        if (item.id == itemId)
            return &item;
    }
    return nullptr;
}
