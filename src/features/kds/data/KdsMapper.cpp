/*
 * Turns parsed wire records into the entities the board works on, from the outside in: a feed maps
 * its orders, and an order maps its items and its cancellations. Texts for statuses, types and
 * routing pass through the FromWire converters, while plain fields are copied over unchanged. No
 * state is kept between calls; the one thing read from outside the arguments is the local clock,
 * in the one-argument feedFromDto.
 */
#include "features/kds/data/KdsMapper.h"

#include <QRegularExpression>

namespace KdsMapper {

namespace {

// Gives none instead of an empty list, so a caller has one form of "no modifiers" to test for.
std::optional<QStringList> modifierNames(const QList<QJsonObject> &modifiers)
{
    QStringList names;
    for (const QJsonObject &modifier : modifiers) {
        QJsonValue value = modifier.value(QStringLiteral("optionName"));
        // Only a null or absent optionName falls back to name. An optionName that is an empty text
        // does not, and the modifier is then dropped below.
        if (value.isNull() || value.isUndefined())
            value = modifier.value(QStringLiteral("name"));
        const QString name = KdsJson::textForm(value);
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

} // namespace

int parseOrderNumber(const QString &text)
{
    // Surrounding blanks and a sign are let through: " +57 " gives 57 and "-3" gives -3, while
    // "A57" and an empty text give 0.
    static const QRegularExpression whole(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
    if (!whole.match(text).hasMatch())
        return 0;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The pattern does not limit the length, so "3000000000" gets this far; it does not fit an
    // int, toInt clears ok and the result is 0.
    return ok ? value : 0;
}

KdsBoardFeed feedFromDto(const KdsFeedDto &dto, const QDateTime &now)
{
    KdsBoardFeed feed;
    feed.serverTime = dto.serverTime;
    // Positive when the server is ahead: a server time of 12:00:05 against a local 12:00:00 gives
    // +5000 ms.
    feed.clockSkew = std::chrono::milliseconds(now.msecsTo(dto.serverTime));
    feed.targets = dto.targets;
    feed.orders.reserve(dto.orders.size());
    for (const auto &order : dto.orders)
        feed.orders.append(orderFromDto(order));
    return feed;
}

KdsBoardFeed feedFromDto(const KdsFeedDto &dto)
{
    return feedFromDto(dto, QDateTime::currentDateTime());
}

OrderEntity orderFromDto(const KdsOrderDto &dto)
{
    OrderEntity e;
    e.id = dto.id;
    e.orderNumber = parseOrderNumber(dto.orderNumber);
    e.status = orderStatusFromWire(dto.status);
    e.orderType = orderTypeFromWire(dto.orderType);
    e.source = orderSourceFromWire(dto.source);
    e.createdAt = dto.createdAt;
    e.firedAt = dto.firedAt;
    e.items.reserve(dto.items.size());
    for (const auto &item : dto.items)
        e.items.append(itemFromDto(item));
    e.label = dto.label;
    if (dto.tableNumber)
        e.tableNumber = QString::number(*dto.tableNumber);
    e.placeName = dto.placeName;
    e.customerName = dto.customerName;
    e.waiterName = dto.waiterName;
    e.guestCount = dto.guestCount;
    e.notes = dto.notes;
    e.cancellations.reserve(dto.cancellations.size());
    for (const auto &c : dto.cancellations)
        e.cancellations.append(cancellationFromDto(c));
    e.frozen = dto.frozen;
    e.paid = dto.paid;
    e.stop = dto.stop;
    e.stopReason = dto.stopReason;
    e.allFiredReady = dto.allFiredReady;
    e.version = dto.version;
    return e;
}

OrderItemEntity itemFromDto(const KdsOrderItemDto &dto)
{
    OrderItemEntity e;
    e.id = dto.id;
    e.productName = dto.productName;
    // "Pizza" with the variant "Large" becomes "Pizza (Large)". The variant is folded into the
    // name here, and an empty one must not leave bare brackets behind.
    if (dto.variantName && !dto.variantName->isEmpty())
        e.productName += QStringLiteral(" (") + *dto.variantName + QLatin1Char(')');
    e.quantity = dto.quantity;
    e.productId = dto.productId;
    e.orderedQuantity = dto.orderedQuantity;
    e.comboName = dto.comboName;
    e.comboInstanceId = dto.comboInstanceId;
    e.readyQuantity = dto.readyQuantity;
    e.status = kitchenItemStatusFromWire(dto.itemStatus);
    e.unit = dto.unit;
    e.amount = dto.amount;
    e.firedWeight = dto.firedWeight;
    e.firedAt = dto.firedAt;
    e.routing = kdsRoutingFromWire(dto.routing);
    e.kdsGroupIds = dto.kdsGroupIds;
    e.takeaway = dto.takeaway;
    e.notes = dto.notes;
    e.modifiers = modifierNames(dto.modifiers);
    return e;
}

KdsCancellationEntity cancellationFromDto(const KdsCancellationDto &dto)
{
    // Unlike an item, a cancellation keeps its variant as a separate field. The designated
    // initializers have to follow the order in which the entity declares its fields.
    return KdsCancellationEntity{
        .id = dto.id,
        .productName = dto.productName,
        .variantName = dto.variantName,
        .amount = dto.amount,
        .unit = dto.unit,
        .reason = dto.reason,
        .acknowledgedAt = dto.acknowledgedAt,
    };
}

} // namespace KdsMapper
