#pragma once

#include "features/kds/domain/entities/KdsEnums.h"

#include <QDateTime>
#include <QString>

// Where a bump or serve sent a ticket.
enum class KdsBumpOutcome { cooking, ready, served };

// One ticket this screen moved on, as the undo bar and the recently done list
// show it.
struct KdsBumpRecord {
    QString orderId;
    int orderNumber = 0;
    // What a recall brings the ticket back to.
    OrderStatus before = OrderStatus::newOrder;
    KdsBumpOutcome outcome = KdsBumpOutcome::cooking;
    QDateTime at;

    // The status its lines are in now, which is what the board settings
    // allow (or not) to be stepped back from.
    KitchenItemStatus recallFrom() const
    {
        return outcome == KdsBumpOutcome::cooking ? KitchenItemStatus::cooking : KitchenItemStatus::ready;
    }

    bool operator==(const KdsBumpRecord &) const = default;
};
