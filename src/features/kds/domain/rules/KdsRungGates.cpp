/*
 * Decides whether a picker rung is the present status, open or locked, and supplies the text for a
 * locked one. For a line it walks the ladder pending, cooking, ready from the current status,
 * first upwards and then downwards; for a ticket it goes by the frozen and paid flags. Key
 * functions choose the text key and their counterparts translate it.
 */
#include "features/kds/domain/rules/KdsRungGates.h"

#include "core/l10n/AppLocalizations.h"

#include <optional>

namespace {

std::optional<KitchenItemStatus> nextStatus(KitchenItemStatus status)
{
    switch (status) {
    case KitchenItemStatus::pending: return KitchenItemStatus::cooking;
    case KitchenItemStatus::cooking: return KitchenItemStatus::ready;
    case KitchenItemStatus::ready: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<KitchenItemStatus> previousStatus(KitchenItemStatus status)
{
    switch (status) {
    case KitchenItemStatus::pending: return std::nullopt;
    case KitchenItemStatus::cooking: return KitchenItemStatus::pending;
    case KitchenItemStatus::ready: return KitchenItemStatus::cooking;
    }
    return std::nullopt;
}

} // namespace

KdsRungGate kdsRungGateFor(const std::function<bool(KitchenItemStatus)> &canRevertFrom, KitchenItemStatus current,
                           KitchenItemStatus target)
{
    if (target == current)
        return KdsRungGate::current;

    // Past ready the step is empty and equals no target, so the walk ends without a match.
    std::optional<KitchenItemStatus> step = current;
    for (int i = 0; i < 3 && step; ++i) {
        step = nextStatus(*step);
        if (step == target)
            return KdsRungGate::allowed;
    }

    KitchenItemStatus at = current;
    for (int i = 0; i < 3; ++i) {
        // The permission asked for is that of the status being left: ready to pending needs both
        // ready and cooking to be revertible. An empty function locks all backward moves.
        if (!canRevertFrom || !canRevertFrom(at))
            break;
        const std::optional<KitchenItemStatus> previous = previousStatus(at);
        if (!previous)
            break;
        at = *previous;
        if (at == target)
            return KdsRungGate::allowed;
    }
    return KdsRungGate::locked;
}

KdsRungGate kdsOrderRungGate(const OrderEntity &order, OrderStatus target)
{
    // Tested before the current status, so a frozen or paid ticket reports ready as allowed even
    // if it is ready already.
    if (order.frozen || order.paid)
        return target == OrderStatus::ready ? KdsRungGate::allowed : KdsRungGate::locked;
    return target == order.status ? KdsRungGate::current : KdsRungGate::allowed;
}

QString kdsLineRungLockedReasonKey()
{
    return QStringLiteral("kds_picker_locked");
}

QString kdsOrderRungLockedReasonKey(const OrderEntity &order)
{
    // Paid wins when the ticket is both paid and frozen.
    return order.paid ? QStringLiteral("kds_paid_hint") : QStringLiteral("kds_frozen_hint");
}

QString kdsLineRungLockedReason()
{
    return AppLocalizations::tr(kdsLineRungLockedReasonKey());
}

QString kdsOrderRungLockedReason(const OrderEntity &order)
{
    return AppLocalizations::tr(kdsOrderRungLockedReasonKey(order));
}
