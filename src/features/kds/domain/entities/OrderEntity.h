#pragma once

#include "features/kds/domain/entities/KdsCancellationEntity.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/domain/entities/OrderItemEntity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One ticket. An immutable value: changes are copies.
struct OrderEntity {
    QString id;
    // 0 when the wire number is not a whole decimal number.
    int orderNumber = 0;
    OrderStatus status = OrderStatus::newOrder;
    OrderType orderType = OrderType::dineIn;
    OrderSource source = OrderSource::own;
    QDateTime createdAt;
    QDateTime firedAt;
    QList<OrderItemEntity> items;
    std::optional<QString> label;
    std::optional<QString> tableNumber;
    std::optional<QString> placeName;
    std::optional<QString> customerName;
    std::optional<QString> waiterName;
    std::optional<int> guestCount;
    std::optional<QString> notes;
    QList<KdsCancellationEntity> cancellations;
    bool frozen = false;
    bool paid = false;
    bool stop = false;
    std::optional<QString> stopReason;
    bool allFiredReady = false;
    int version = 0;

    struct Changes {
        std::optional<OrderStatus> status = std::nullopt;
        std::optional<QList<OrderItemEntity>> items = std::nullopt;
        std::optional<QList<KdsCancellationEntity>> cancellations = std::nullopt;
    };
    OrderEntity copyWith(const Changes &changes) const;

    // Lines this display cooks; lines of other stations are context only.
    QList<OrderItemEntity> actionableItems() const;
    int totalItems() const;
    int doneItems() const;
    // A ticket with no line of its own is never complete.
    bool isScreenComplete() const;
    QList<KdsCancellationEntity> liveCancellations() const;
    bool hasStopContent() const;

    const OrderItemEntity *findItem(const QString &itemId) const;

    bool operator==(const OrderEntity &) const = default;
};
