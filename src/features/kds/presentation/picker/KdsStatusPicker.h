#pragma once

#include "features/kds/domain/entities/OrderEntity.h"
#include "features/kds/domain/rules/KdsRungGates.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the status picker shows and returns, free of any view: the rungs with
// their gates, the quantity pad and the preview rows.

// The line picker's answer: the chosen status and, when only part of the line
// moves, how many units.
struct KdsLinePickerResult {
    KitchenItemStatus status = KitchenItemStatus::pending;
    std::optional<int> units;

    bool operator==(const KdsLinePickerResult &) const = default;
};

struct KdsLineRung {
    KitchenItemStatus status = KitchenItemStatus::pending;
    QString labelKey;
    KdsRungGate gate = KdsRungGate::locked;
};

struct KdsOrderRung {
    OrderStatus status = OrderStatus::newOrder;
    QString labelKey;
    KdsRungGate gate = KdsRungGate::locked;
    // Cancel Order sits apart, under a thin line.
    bool dividerBefore = false;
};

// Waiting, Cooking, Ready, gated from the line's status.
QList<KdsLineRung> kdsLineRungs(const std::function<bool(KitchenItemStatus)> &canRevertFrom,
                                KitchenItemStatus current);
// New, Cooking, Ready, then Cancel Order.
QList<KdsOrderRung> kdsOrderRungs(const OrderEntity &order);

// The quantity pad. Units are absent for the whole line ("All").
namespace KdsQuantityPad {
// Weighed lines and single pieces move whole.
bool shownFor(const OrderItemEntity &line);
bool canStepDown(std::optional<int> units);
std::optional<int> stepDown(std::optional<int> units);
bool canStepUp(std::optional<int> units, int quantity);
std::optional<int> stepUp(std::optional<int> units, int quantity);
// The grid: All, 1 .. 9.
inline constexpr int kLargestCell = 9;
bool cellEnabled(int cell, int quantity);
} // namespace KdsQuantityPad

// One row of the ticket preview.
struct KdsPreviewRow {
    OrderItemEntity line;
    bool picked = false;
    bool showsAddedTag = false;
};

// The ticket picker lists every line; the line picker only the picked one, as
// the ticket holds it, or as passed when the ticket no longer has it.
QList<KdsPreviewRow> kdsPreviewRows(const OrderEntity &order, const OrderItemEntity *picked);

// View keys.
QString kdsPreviewAddedKey(const QString &itemId);
// "kds-qty-all" for absent units.
QString kdsQtyKey(std::optional<int> units);
QString kdsRungKey(KitchenItemStatus status);
QString kdsOrderRungKey(OrderStatus status);
