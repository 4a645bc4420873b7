#pragma once

#include "features/kds/domain/entities/KdsEnums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One line of a ticket. An immutable value: changes are copies.
struct OrderItemEntity {
    QString id;
    // The dish name, with the variant appended in brackets when there is one.
    QString productName;
    int quantity = 0; // pieces fired
    QString productId;
    int orderedQuantity = 0;
    std::optional<QString> comboName;
    std::optional<QString> comboInstanceId;
    int readyQuantity = 0;
    KitchenItemStatus status = KitchenItemStatus::pending;
    QString unit = QStringLiteral("pcs"); // "kg" or "pcs"
    double amount = 0;
    std::optional<double> firedWeight;
    std::optional<QDateTime> firedAt;
    KdsRouting routing = KdsRouting::mine;
    QStringList kdsGroupIds;
    bool takeaway = false;
    std::optional<QString> notes;
    // Names of the chosen options; none rather than an empty list.
    std::optional<QStringList> modifiers;

    struct Changes {
        std::optional<KitchenItemStatus> status = std::nullopt;
        std::optional<int> readyQuantity = std::nullopt;
    };
    OrderItemEntity copyWith(const Changes &changes) const;

    bool isWeighed() const { return unit == QLatin1String("kg"); }
    // Pieces ordered but not yet sent to the kitchen; a weighed line has none.
    int unfiredQuantity() const;

    bool operator==(const OrderItemEntity &) const = default;
};
