/*
 * Derives the expediter's view from the lines a ticket marks as actionable. Readiness decides
 * which tickets move to the front, and each line is assigned to one station whose ready and total
 * counts it feeds.
 */
#include "KdsExpoRules.h"

#include <algorithm>

bool kdsExpoAllReady(const OrderEntity &order)
{
    const QList<OrderItemEntity> lines = order.actionableItems();
    // all_of is true for an empty list, so the first test keeps a ticket without such lines from
    // counting as ready.
    return !lines.isEmpty() && std::all_of(lines.cbegin(), lines.cend(), [](const OrderItemEntity &line) {
        return line.status == KitchenItemStatus::ready;
    });
}

QList<OrderEntity> kdsExpoOrder(const QList<OrderEntity> &orders)
{
    QList<OrderEntity> out = orders;
    std::stable_partition(out.begin(), out.end(), kdsExpoAllReady);
    return out;
}

QString kdsExpoLineStation(const OrderItemEntity &line, const QStringList &chosen)
{
    // The line's own group order decides, not the order of the chosen list: groups b, a with a, b
    // chosen give b.
    for (const QString &id : line.kdsGroupIds)
        if (chosen.contains(id))
            return id;
    return line.kdsGroupIds.isEmpty() ? QString() : line.kdsGroupIds.first();
}

QList<KdsStationProgress> kdsExpoProgress(const OrderEntity &order, const QStringList &chosen)
{
    QList<KdsStationProgress> seen;
    for (const OrderItemEntity &line : order.actionableItems()) {
        const QString station = kdsExpoLineStation(line, chosen);
        auto it = std::find_if(seen.begin(), seen.end(),
                               [&](const KdsStationProgress &p) { return p.stationId == station; });
        if (it == seen.end()) {
            seen.append({station, 0, 0});
            // The append may reallocate, so the iterator is taken anew.
            it = seen.end() - 1;
        }
        ++it->total;
        if (line.status == KitchenItemStatus::ready)
            ++it->ready;
    }
    std::stable_sort(seen.begin(), seen.end(), [&](const KdsStationProgress &a, const KdsStationProgress &b) {
        const auto rank = [&](const QString &id) {
            const qsizetype at = chosen.indexOf(id);
            // Stations not chosen share one rank past the last chosen one, and the stable sort
            // keeps them as first seen: with a, b chosen, c, b, d becomes b, c, d.
            return at < 0 ? chosen.size() : at;
        };
        return rank(a.stationId) < rank(b.stationId);
    });
    return seen;
}
