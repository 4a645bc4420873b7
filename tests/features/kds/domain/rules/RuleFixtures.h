/*
 * Builds order lines, tickets and cancellations in memory, with fixed values for the fields a rule
 * test does not set. The line builders all start from line() and overwrite a few fields, so a
 * default changed there reaches each of them. Times are counted by at() from one fixed UTC noon,
 * so no result depends on the clock or the time zone.
 */
#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>

#include <optional>

// Small builders so that each test shows only the fields it is about.
namespace RuleFixtures {

// Gives an offset from the base moment: at(1) is 12:01:00 and at(1, 30) is 12:01:30.
inline QDateTime at(int minute, int second = 0)
{
    return QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC).addSecs(minute * 60 + second);
}

inline OrderItemEntity line(const QString &id, KitchenItemStatus status = KitchenItemStatus::pending,
                            KdsRouting routing = KdsRouting::mine)
{
    OrderItemEntity item;
    item.id = id;
    item.productName = id;
    item.status = status;
    item.routing = routing;
    item.amount = 1;
    item.quantity = 1;
    item.orderedQuantity = 1;
    return item;
}

inline OrderItemEntity named(const QString &id, const QString &name, KitchenItemStatus status,
                             std::optional<QDateTime> firedAt = std::nullopt)
{
    OrderItemEntity item = line(id, status);
    item.productName = name;
    item.firedAt = firedAt;
    return item;
}

inline OrderItemEntity fired(const QString &id, std::optional<QDateTime> firedAt,
                             KitchenItemStatus status = KitchenItemStatus::pending)
{
    OrderItemEntity item = line(id, status);
    item.firedAt = firedAt;
    return item;
}

// Takes optionals so that a test can leave out the instance, the name or both.
inline OrderItemEntity comboLine(const QString &id, std::optional<QString> instance, std::optional<QString> name)
{
    OrderItemEntity item = line(id);
    item.comboInstanceId = instance;
    item.comboName = name;
    return item;
}

inline OrderEntity order(const QString &id, QList<OrderItemEntity> items = {})
{
    OrderEntity o;
    o.id = id;
    o.createdAt = at(0);
    o.firedAt = at(0);
    o.items = items;
    return o;
}

inline KdsCancellationEntity cancellation(const QString &id, bool acknowledged)
{
    KdsCancellationEntity c;
    c.id = id;
    c.productName = QStringLiteral("Plov");
    c.amount = 1;
    // Only an acknowledged entry gets a time; otherwise the field stays as the entity constructs
    // it.
    if (acknowledged)
        c.acknowledgedAt = at(1);
    return c;
}

} // namespace RuleFixtures
