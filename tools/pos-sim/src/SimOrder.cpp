/*
 * Answers station routing and readiness questions from an order's own lines and cancellations,
 * computed afresh on each call.
 */
#include "SimOrder.h"

#include <algorithm>

namespace {

bool intersects(const QStringList &a, const QStringList &b)
{
    return std::any_of(a.begin(), a.end(), [&](const QString &x) { return b.contains(x); });
}

} // namespace

bool SimLine::inGroups(const QStringList &groups) const
{
    return groups.isEmpty() || intersects(groupIds, groups);
}

bool SimOrder::allFiredReady() const
{
    bool any = false;
    for (const SimLine &line : items) {
        // Unfired lines are skipped: one with 0 pieces beside a READY one gives true, while 0
        // pieces alone gives false.
        if (line.quantity <= 0)
            continue;
        any = true;
        if (line.itemStatus != QLatin1String("READY"))
            return false;
    }
    return any;
}

bool SimOrder::hasGroup(const QStringList &groups) const
{
    if (groups.isEmpty())
        return true;
    for (const SimLine &line : items)
        if (intersects(line.groupIds, groups))
            return true;
    // Cancellations count too, so a station whose last line was cancelled still matches the order.
    for (const SimCancellation &c : cancellations)
        if (intersects(c.groupIds, groups))
            return true;
    return false;
}

bool SimOrder::hasUnreadCancellation() const
{
    return std::any_of(cancellations.begin(), cancellations.end(),
                       [](const SimCancellation &c) { return !c.acknowledgedAt; });
}
