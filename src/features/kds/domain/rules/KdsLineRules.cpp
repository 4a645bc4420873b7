/*
 * Holds the rules for ticket lines: their comparison, late additions, set-menu grouping and the
 * flat feed over all tickets. The comparators return -1, 0 or 1 and fall back on the dish name
 * when their main field ties. buildKdsLineFeed draws on the late-addition and place rules for each
 * ticket, then sorts all rows together by effective fire time.
 */
#include "features/kds/domain/rules/KdsLineRules.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

int sign(qint64 value)
{
    // Reduces a 64-bit difference to its sign before it becomes an int; a plain cast would turn a
    // gap of 4294967296 ms into 0, a false tie.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareTexts(const QString &a, const QString &b)
{
    // Compares by character code and not by locale, so the order does not depend on the display's
    // language.
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

// An instant as a number that orders as kdsCompareInstants does, invalid
// first. A local date-time goes through the time zone on every conversion,
// which costs more than a whole sort: convert each instant once.
qint64 instantKey(const QDateTime &t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    // Treats an empty text like a missing one, so callers need a single test.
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

// A line is late when it was fired after the ticket's earliest fired line: with 12:00, 12:00 and
// 12:07, only the third is. Lines without a fire time neither set the earliest nor count as late.
QSet<QString> kdsLateAdditionIds(const QList<OrderItemEntity> &lines)
{
    // The earliest time is known only after a full pass, so the converted times are kept for the
    // second. Up to 32 lines need no heap allocation.
    QVarLengthArray<std::optional<qint64>, 32> fired;
    std::optional<qint64> earliest;
    for (const OrderItemEntity &line : lines) {
        fired.append(line.firedAt ? std::optional(instantKey(*line.firedAt)) : std::nullopt);
        if (fired.back() && (!earliest || *fired.back() < *earliest))
            earliest = fired.back();
    }
    QSet<QString> ids;
    if (!earliest)
        return ids;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (fired[i] && *fired[i] > *earliest)
            ids.insert(lines[i].id);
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

// Lines of one set are gathered at the place of its first line: A1, x, A2 gives the blocks A1 A2
// and x. A line without an instance id gets a block of its own, so loose lines never merge.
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
        // The first non-empty name among the set's lines wins, so a set whose first line lacks it
        // is still labelled.
        if (!block.comboName)
            block.comboName = nonEmpty(line.comboName);
    }
    return blocks;
}

std::optional<QString> kdsPlaceOf(const OrderEntity &order)
{
    // An empty place name counts as missing and lets the table number through.
    if (auto place = nonEmpty(order.placeName))
        return place;
    return nonEmpty(order.tableNumber);
}

QList<KdsLineRow> buildKdsLineFeed(const QList<OrderEntity> &orders)
{
    QList<KdsLineRow> rows;
    // Runs parallel to rows: both lists must be appended to together, because the sort reads them
    // by the same index.
    QList<qint64> firedAt; // the effective fire instant of each row
    for (const OrderEntity &order : orders) {
        const QSet<QString> late = kdsLateAdditionIds(order.items);
        const std::optional<QString> place = kdsPlaceOf(order);
        const qint64 orderFiredAt = instantKey(order.firedAt);
        for (const OrderItemEntity &line : order.items) {
            rows.append(KdsLineRow{line, order.id, order.orderNumber, order.firedAt, order.orderType,
                                   late.contains(line.id), place, order.notes});
            firedAt.append(line.firedAt ? instantKey(*line.firedAt) : orderFiredAt);
        }
    }
    // Sorting indices spares moving whole rows on every swap and keeps rows and firedAt aligned
    // meanwhile.
    QList<qsizetype> sorted(rows.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](qsizetype i, qsizetype j) {
        if (firedAt[i] != firedAt[j])
            return firedAt[i] < firedAt[j];
        const KdsLineRow &a = rows[i];
        const KdsLineRow &b = rows[j];
        if (a.orderNumber != b.orderNumber)
            return a.orderNumber < b.orderNumber;
        if (const int c = compareTexts(a.item.id, b.item.id))
            return c < 0;
        // Should two tickets ever carry the same line id, the ticket id keeps
        // the order total.
        return compareTexts(a.orderId, b.orderId) < 0;
    });
    QList<KdsLineRow> result;
    result.reserve(rows.size());
    // Each index occurs once, so every row is moved out once; rows must not be read afterwards.
    for (qsizetype i : sorted)
        result.append(std::move(rows[i]));
    return result;
}

int kdsCompareLinesByFiredAt(const OrderItemEntity &a, const OrderItemEntity &b)
{
    // Lines without a fire time come first; two such lines go on to the name.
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
    // Relies on the declared order of the enumeration: pending, then cooking, then ready.
    // Reordering its members would reorder the cards.
    if (a.status != b.status)
        return static_cast<int>(a.status) < static_cast<int>(b.status) ? -1 : 1;
    return kdsCompareLinesByName(a, b);
}
