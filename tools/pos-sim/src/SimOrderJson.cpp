/*
 * Converts orders, lines and cancellations to the JSON sent to the kitchen screens. order() calls
 * line() and cancellation() for its nested arrays and passes the asking screen's stations down to
 * each line. Nothing here changes the records or keeps state, so the same order gives the same
 * JSON for the same time and stations. Missing values are written as null and their keys stay in
 * the object, which keeps its shape constant.
 */
#include "SimOrderJson.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// An empty text stands for "not set" in the records and becomes JSON null.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

QString SimOrderJson::time(const QDateTime &time)
{
    // Converted to UTC first, so that the text does not depend on the machine's time zone.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The groupIds argument holds the asking screen's stations, used for "routing" alone; the line's
// own stations go out as "kdsGroupIds".
QJsonObject SimOrderJson::line(const SimLine &line, const QStringList &groupIds)
{
    // One number to show whatever the unit: 3 pieces give 3, and a kg line of 0.42 gives 0.42. A
    // kg line without a weight falls back to its pieces.
    const double amount = line.unit == QLatin1String("kg") && line.firedWeight ? *line.firedWeight : line.quantity;
    return QJsonObject{
        {QStringLiteral("id"), line.id},
        {QStringLiteral("productId"), line.productId},
        {QStringLiteral("productName"), line.productName},
        {QStringLiteral("quantity"), line.quantity},
        {QStringLiteral("orderedQuantity"), line.orderedQuantity},
        {QStringLiteral("readyQuantity"), line.readyQuantity},
        {QStringLiteral("itemStatus"), line.itemStatus},
        {QStringLiteral("unit"), line.unit},
        {QStringLiteral("firedWeight"), line.firedWeight ? QJsonValue(*line.firedWeight) : QJsonValue()},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("firedAt"), line.firedAt.isValid() ? QJsonValue(time(line.firedAt)) : QJsonValue()},
        {QStringLiteral("routing"), line.inGroups(groupIds) ? QStringLiteral("mine") : QStringLiteral("other")},
        {QStringLiteral("kdsGroupIds"), QJsonArray::fromStringList(line.groupIds)},
        {QStringLiteral("stationId"), textOrNull(line.groupIds.value(0))},
        {QStringLiteral("takeaway"), line.takeaway},
        {QStringLiteral("notes"), textOrNull(line.notes)},
        {QStringLiteral("comboName"), textOrNull(line.comboName)},
        {QStringLiteral("comboInstanceId"), textOrNull(line.comboInstanceId)},
        {QStringLiteral("variantId"), textOrNull(line.variantId)},
        {QStringLiteral("variantName"), textOrNull(line.variantName)},
        {QStringLiteral("modifiers"), line.modifiers},
    };
}

QJsonObject SimOrderJson::cancellation(const SimCancellation &c)
{
    // Here the presence of a weight decides, not the unit as in line(): a weight of 0.35 gives
    // 0.35, and without one the cancelled pieces are used.
    const double amount = c.weight ? *c.weight : c.quantity;
    return QJsonObject{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("orderId"), c.orderId},
        {QStringLiteral("itemId"), c.itemId},
        {QStringLiteral("productId"), c.productId},
        {QStringLiteral("productName"), c.productName},
        {QStringLiteral("variantName"), textOrNull(c.variantName)},
        {QStringLiteral("quantity"), c.quantity},
        {QStringLiteral("weight"), c.weight ? QJsonValue(*c.weight) : QJsonValue()},
        {QStringLiteral("unit"), c.unit},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("note"), textOrNull(c.note)},
        {QStringLiteral("reason"), textOrNull(c.reason)},
        {QStringLiteral("createdAt"), time(c.createdAt)},
        {QStringLiteral("acknowledgedAt"), c.acknowledgedAt ? QJsonValue(time(*c.acknowledgedAt)) : QJsonValue()},
    };
}

// The time is passed in rather than read here, so the caller decides which clock "elapsedSeconds"
// follows.
QJsonObject SimOrderJson::order(const SimOrder &order, const QDateTime &now, const QStringList &groupIds)
{
    QJsonArray items;
    for (const SimLine &l : order.items)
        items.append(line(l, groupIds));
    QJsonArray cancellations;
    for (const SimCancellation &c : order.cancellations)
        cancellations.append(cancellation(c));
    // Counted from the firing time and held at 0 when that lies ahead of now: 90 seconds after
    // firing gives 90, 5 seconds before it gives 0.
    const qint64 elapsed = std::max<qint64>(0, order.firedAt.secsTo(now));
    // Two fields differ from the record: the order number is written as text, and a served order
    // reports "SERVED" while its stored status stays as it was. "allFiredReady" is worked out on
    // each call.
    return QJsonObject{
        {QStringLiteral("id"), order.id},
        {QStringLiteral("orderNumber"), QString::number(order.orderNumber)},
        {QStringLiteral("label"), textOrNull(order.label)},
        {QStringLiteral("orderType"), order.orderType},
        {QStringLiteral("source"), order.source},
        {QStringLiteral("status"), order.served ? QStringLiteral("SERVED") : order.status},
        {QStringLiteral("tableId"), textOrNull(order.tableId)},
        {QStringLiteral("tableNumber"), order.tableNumber ? QJsonValue(*order.tableNumber) : QJsonValue()},
        {QStringLiteral("placeName"), textOrNull(order.placeName)},
        {QStringLiteral("waiterName"), textOrNull(order.waiterName)},
        {QStringLiteral("customerName"), textOrNull(order.customerName)},
        {QStringLiteral("guestCount"), order.guestCount ? QJsonValue(*order.guestCount) : QJsonValue()},
        {QStringLiteral("notes"), textOrNull(order.notes)},
        {QStringLiteral("frozen"), order.frozen},
        {QStringLiteral("paid"), order.paid},
        {QStringLiteral("stop"), order.stop},
        {QStringLiteral("stopReason"), textOrNull(order.stopReason)},
        {QStringLiteral("allFiredReady"), order.allFiredReady()},
        {QStringLiteral("elapsedSeconds"), elapsed},
        {QStringLiteral("version"), order.version},
        {QStringLiteral("createdAt"), time(order.createdAt)},
        {QStringLiteral("firedAt"), time(order.firedAt)},
        {QStringLiteral("items"), items},
        {QStringLiteral("cancellations"), cancellations},
    };
}
