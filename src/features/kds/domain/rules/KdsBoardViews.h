#pragma once

#include "features/kds/domain/entities/OrderEntity.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QList>

#include <functional>

// The parts of the board views that are plain functions of the board and
// the board settings; the holders that watch them only call these.

// Line comparator of an item order: negative, zero or positive.
using KdsLineComparator = std::function<int(const OrderItemEntity &, const OrderItemEntity &)>;
KdsLineComparator kdsLineComparator(KdsItemSort sort);

// The lines a ticket card draws, in drawing order.
QList<OrderItemEntity> visibleItemsFor(const OrderEntity &order, const KdsBoardSettings &settings);

// The tickets the board shows, earliest fired first, ties by id. A ticket
// with stop content is never hidden by the service-mode filter: a stop must
// reach the cook whatever the display shows.
QList<OrderEntity> kdsFilterOrders(const QList<OrderEntity> &orders, const KdsBoardSettings &settings);
