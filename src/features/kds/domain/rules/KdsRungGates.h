#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QString>

#include <functional>

// Which status rungs of the status picker may be chosen.

enum class KdsRungGate { current, allowed, locked };

// A line may move forward any number of steps; backwards only one step at a
// time, each step leaving a status the settings allow stepping back from.
KdsRungGate kdsRungGateFor(const std::function<bool(KitchenItemStatus)> &canRevertFrom, KitchenItemStatus current,
                           KitchenItemStatus target);

// A frozen or paid ticket may only be marked ready; otherwise any other status.
KdsRungGate kdsOrderRungGate(const OrderEntity &order, OrderStatus target);

// Text keys of the reason shown under a locked rung.
QString kdsLineRungLockedReasonKey();
QString kdsOrderRungLockedReasonKey(const OrderEntity &order);

// The same reasons in the current language.
QString kdsLineRungLockedReason();
QString kdsOrderRungLockedReason(const OrderEntity &order);
