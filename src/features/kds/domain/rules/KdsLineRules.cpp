#include "features/kds/domain/rules/KdsLineRules.h"

#include <QHash>

#include <algorithm>

namespace {

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareTexts(const QString &a, const QString &b)
{
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

int kdsCompareInstants(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    if (!a.isValid())
        return 0;
    return sign(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch());
}

QSet<QString> kdsLateAdditionIds(const QList<OrderItemEntity> &lines)
{
    std::optional<QDateTime> earliest;
    for (const OrderItemEntity &line : lines) {
        if (line.firedAt && (!earliest || kdsCompareInstants(*line.firedAt, *earliest) < 0))
            earliest = line.firedAt;
    }
    QSet<QString> ids;
    if (!earliest)
        return ids;
    for (const OrderItemEntity &line : lines) {
        if (line.firedAt && kdsCompareInstants(*line.firedAt, *earliest) > 0)
            ids.insert(line.id);
    }
    return ids;
}

bool kdsShowsAddedTag(const OrderItemEntity &line, bool isLateAddition)
{
    return isLateAddition && line.status != KitchenItemStatus::ready;
}

int kdsPendingAdditionCount(const QList<OrderItemEntity> &lines, const QSet<QString> &lateAdditionIds)
{
    int count = 0;
    for (const OrderItemEntity &line : lines) {
        if (lateAdditionIds.contains(line.id) && line.routing != KdsRouting::other
            && line.status != KitchenItemStatus::ready)
            ++count;
    }
    return count;
}

QList<KdsCardBlock> kdsGroupComboLines(const QList<OrderItemEntity> &lines)
{
    QList<KdsCardBlock> blocks;
    QHash<QString, qsizetype> blockOfInstance;
    for (const OrderItemEntity &line : lines) {
        const std::optional<QString> instance = nonEmpty(line.comboInstanceId);
        if (!instance) {
            blocks.append(KdsCardBlock{std::nullopt, std::nullopt, {line}});
            continue;
        }
        const auto found = blockOfInstance.constFind(*instance);
        if (found == blockOfInstance.constEnd()) {
            blockOfInstance.insert(*instance, blocks.size());
            blocks.append(KdsCardBlock{instance, nonEmpty(line.comboName), {line}});
            continue;
        }
        KdsCardBlock &block = blocks[*found];
        block.items.append(line);
        if (!block.comboName)
            block.comboName = nonEmpty(line.comboName);
    }
    return blocks;
}

std::optional<QString> kdsPlaceOf(const OrderEntity &order)
{
    if (auto place = nonEmpty(order.placeName))
        return place;
    return nonEmpty(order.tableNumber);
}

QList<KdsLineRow> buildKdsLineFeed(const QList<OrderEntity> &orders)
{
    QList<KdsLineRow> rows;
    for (const OrderEntity &order : orders) {
        const QSet<QString> late = kdsLateAdditionIds(order.items);
        const std::optional<QString> place = kdsPlaceOf(order);
        for (const OrderItemEntity &line : order.items) {
            rows.append(KdsLineRow{line, order.id, order.orderNumber, order.firedAt, order.orderType,
                                   late.contains(line.id), place, order.notes});
        }
    }
    const auto effectiveFiredAt = [](const KdsLineRow &row) -> const QDateTime & {
        return row.item.firedAt ? *row.item.firedAt : row.orderFiredAt;
    };
    std::sort(rows.begin(), rows.end(), [&](const KdsLineRow &a, const KdsLineRow &b) {
        if (const int c = kdsCompareInstants(effectiveFiredAt(a), effectiveFiredAt(b)))
            return c < 0;
        if (a.orderNumber != b.orderNumber)
            return a.orderNumber < b.orderNumber;
        if (const int c = compareTexts(a.item.id, b.item.id))
            return c < 0;
        // Should two tickets ever carry the same line id, the ticket id keeps
        // the order total.
        return compareTexts(a.orderId, b.orderId) < 0;
    });
    return rows;
}

int kdsCompareLinesByFiredAt(const OrderItemEntity &a, const OrderItemEntity &b)
{
    if (a.firedAt.has_value() != b.firedAt.has_value())
        return a.firedAt ? 1 : -1;
    if (a.firedAt) {
        if (const int c = kdsCompareInstants(*a.firedAt, *b.firedAt))
            return c;
    }
    return kdsCompareLinesByName(a, b);
}

int kdsCompareLinesByName(const OrderItemEntity &a, const OrderItemEntity &b)
{
    return compareTexts(a.productName, b.productName);
}

int kdsCompareLinesByStatus(const OrderItemEntity &a, const OrderItemEntity &b)
{
    if (a.status != b.status)
        return static_cast<int>(a.status) < static_cast<int>(b.status) ? -1 : 1;
    return kdsCompareLinesByName(a, b);
}
