/*
 * Adds up what is still to be made over all tickets, one row per dish and unit. Each line that
 * passes the filters is reduced to its remaining amount and added to the row its key points to.
 * Sorting comes last because it moves rows and so invalidates the positions held in the index.
 */
#include "KdsAllDayCounts.h"

#include "KdsAmountLabels.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// What is left to make of a line, in its unit; 0 when nothing is.
double remainingOf(const OrderItemEntity &line)
{
    // A NaN let through would spread into the row's total and leave the sort below without a
    // consistent order.
    if (!std::isfinite(line.amount) || line.amount <= 0)
        return 0;
    if (line.isWeighed())
        return line.amount;
    // With 5 ordered, 2 ready leaves 3 and 7 ready leaves 0. A negative ready count is taken as 0,
    // so it cannot raise the remainder.
    return std::max(0.0, line.amount - std::max(0, line.readyQuantity));
}

} // namespace

QList<KdsAllDayRow> kdsAllDayCounts(const QList<OrderEntity> &orders)
{
    QList<KdsAllDayRow> rows;
    // Holds row positions, not pointers, since appending may reallocate the list.
    QHash<QString, qsizetype> index;
    for (const OrderEntity &order : orders) {
        if (order.stop || order.status == OrderStatus::cancelled)
            continue;
        for (const OrderItemEntity &line : order.items) {
            if (line.routing == KdsRouting::other || line.status == KitchenItemStatus::ready)
                continue;
            const double left = remainingOf(line);
            if (left <= 0)
                continue;
            const QString unit = line.isWeighed() ? QStringLiteral("kg") : QStringLiteral("pcs");
            // The id alone would merge variants, which the name tells apart.
            const QString key = line.productId + QChar(0x1f) + line.productName + QChar(0x1f) + unit;
            auto found = index.constFind(key);
            if (found == index.cend()) {
                found = index.insert(key, rows.size());
                rows.append(KdsAllDayRow{.key = key, .productName = line.productName, .unit = unit, .orderIds = {}});
            }
            KdsAllDayRow &row = rows[*found];
            (line.status == KitchenItemStatus::cooking ? row.cooking : row.waiting) += left;
            if (!row.orderIds.contains(order.id))
                row.orderIds.append(order.id);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const KdsAllDayRow &a, const KdsAllDayRow &b) {
        if (a.total() != b.total())
            return a.total() > b.total();
        if (a.productName != b.productName)
            return a.productName < b.productName;
        // Keys are unique among rows, so this last tie-break makes the order total and std::sort
        // gives the same result on each refresh.
        return a.unit != b.unit ? a.unit < b.unit : a.key < b.key;
    });
    return rows;
}

QString kdsAllDayAmount(const QString &unit, double amount)
{
    const QString number = formatKdsAmount(amount);
    return unit == QLatin1String("kg") ? number + QStringLiteral(" kg") : number;
}
