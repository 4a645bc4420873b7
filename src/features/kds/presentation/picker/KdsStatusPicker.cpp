/*
 * Builds the plain data behind the status picker: rung lists with their gates, steps on the
 * quantity pad, preview rows and view keys. The functions hold no state; the controller keeps the
 * ticket, line and units and passes them in on each call. An absent unit count means the whole
 * line throughout, which is a different value from a count equal to the full quantity.
 */
#include "KdsStatusPicker.h"

#include "features/kds/domain/rules/KdsLineRules.h"

QList<KdsLineRung> kdsLineRungs(const std::function<bool(KitchenItemStatus)> &canRevertFrom,
                                KitchenItemStatus current)
{
    static const std::pair<KitchenItemStatus, const char *> rungs[] = {
        {KitchenItemStatus::pending, "kds_item_pending"},
        {KitchenItemStatus::cooking, "kds_item_cooking"},
        {KitchenItemStatus::ready, "kds_item_ready"},
    };
    QList<KdsLineRung> out;
    for (const auto &[status, key] : rungs)
        out.append({status, QString::fromLatin1(key), kdsRungGateFor(canRevertFrom, current, status)});
    return out;
}

QList<KdsOrderRung> kdsOrderRungs(const OrderEntity &order)
{
    static const std::pair<OrderStatus, const char *> rungs[] = {
        {OrderStatus::newOrder, "status_new"},
        {OrderStatus::cooking, "status_cooking"},
        {OrderStatus::ready, "status_ready"},
        {OrderStatus::cancelled, "cancel_order"},
    };
    QList<KdsOrderRung> out;
    // The table's order becomes the list's order, and the controller's choose and moveKeyRung
    // address a rung by that index.
    for (const auto &[status, key] : rungs)
        out.append({status, QString::fromLatin1(key), kdsOrderRungGate(order, status),
                    status == OrderStatus::cancelled});
    return out;
}

namespace KdsQuantityPad {

bool shownFor(const OrderItemEntity &line)
{
    return !line.isWeighed() && line.quantity > 1;
}

bool canStepDown(std::optional<int> units)
{
    return units.has_value();
}

std::optional<int> stepDown(std::optional<int> units)
{
    // Stepping below 1 returns to the whole line, never to 0: from 2 the steps give 1, then
    // absent, and absent stays absent.
    if (!units || *units <= 1)
        return std::nullopt;
    return *units - 1;
}

bool canStepUp(std::optional<int> units, int quantity)
{
    // The whole line sits below 1 on this scale. With a quantity of 3, stepping up from absent
    // gives 1, 2, 3 and then stops.
    return units ? *units < quantity : quantity >= 1;
}

std::optional<int> stepUp(std::optional<int> units, int quantity)
{
    if (!canStepUp(units, quantity))
        return units;
    return units ? *units + 1 : 1;
}

bool cellEnabled(int cell, int quantity)
{
    // The cell for the whole line is not covered here; the controller treats it apart, so 0 and
    // negative values are refused.
    return cell >= 1 && cell <= quantity;
}

} // namespace KdsQuantityPad

QList<KdsPreviewRow> kdsPreviewRows(const OrderEntity &order, const OrderItemEntity *picked)
{
    // Worked out from all the ticket's items even when a single line is previewed, because the
    // rule takes the whole list.
    const QSet<QString> late = kdsLateAdditionIds(order.items);
    const auto rowOf = [&](const OrderItemEntity &line) {
        return KdsPreviewRow{line, picked && picked->id == line.id, kdsShowsAddedTag(line, late.contains(line.id))};
    };
    QList<KdsPreviewRow> rows;
    if (!picked) {
        for (const OrderItemEntity &line : order.items)
            rows.append(rowOf(line));
        return rows;
    }
    const OrderItemEntity *held = order.findItem(picked->id);
    rows.append(rowOf(held ? *held : *picked));
    return rows;
}

QString kdsPreviewAddedKey(const QString &itemId)
{
    return QStringLiteral("kds-preview-added-") + itemId;
}

QString kdsQtyKey(std::optional<int> units)
{
    return QStringLiteral("kds-qty-") + (units ? QString::number(*units) : QStringLiteral("all"));
}

QString kdsRungKey(KitchenItemStatus status)
{
    return QStringLiteral("kds-rung-") + wire(status);
}

QString kdsOrderRungKey(OrderStatus status)
{
    return QStringLiteral("kds-order-rung-") + name(status);
}
