/*
 * Maps the kitchen enumerations to and from the server's texts, and to the member names used
 * outside the wire format. For each enumeration, the FromWire reader undoes the wire writer, so a
 * text changed on one side must change on the other. The switches have no default label, which
 * lets a compiler that warns about unhandled members point at a newly added one. The functions
 * keep no state.
 */
#include "features/kds/domain/entities/KdsEnums.h"

QString wire(KitchenItemStatus value)
{
    switch (value) {
    case KitchenItemStatus::pending: return QStringLiteral("PENDING");
    case KitchenItemStatus::cooking: return QStringLiteral("COOKING");
    case KitchenItemStatus::ready: return QStringLiteral("READY");
    }
    // Only a value cast from outside the declared members gets here. It is written as the same
    // member the reader falls back to, so writing and reading still agree.
    return QStringLiteral("PENDING");
}

// An order's cooking is "IN_PROGRESS" on the wire while a line's is "COOKING", so the two status
// overloads are not interchangeable.
QString wire(OrderStatus value)
{
    switch (value) {
    case OrderStatus::newOrder: return QStringLiteral("NEW");
    case OrderStatus::cooking: return QStringLiteral("IN_PROGRESS");
    case OrderStatus::ready: return QStringLiteral("READY");
    case OrderStatus::cancelled: return QStringLiteral("CANCELLED");
    }
    return QStringLiteral("NEW");
}

QString wire(OrderType value)
{
    switch (value) {
    case OrderType::dineIn: return QStringLiteral("DINE_IN");
    case OrderType::takeaway: return QStringLiteral("TAKEAWAY");
    case OrderType::delivery: return QStringLiteral("DELIVERY");
    }
    return QStringLiteral("DINE_IN");
}

QString wire(OrderSource value)
{
    switch (value) {
    case OrderSource::own: return QStringLiteral("OWN");
    case OrderSource::uzumTezkor: return QStringLiteral("UZUM_TEZKOR");
    case OrderSource::telegram: return QStringLiteral("TELEGRAM");
    case OrderSource::yandexEats: return QStringLiteral("YANDEX_EATS");
    }
    return QStringLiteral("OWN");
}

QString wire(KdsRouting value)
{
    return value == KdsRouting::other ? QStringLiteral("other") : QStringLiteral("mine");
}

KitchenItemStatus kitchenItemStatusFromWire(const QString &text)
{
    // Upper-casing makes "Ready" match "READY". Spaces are not trimmed, so " READY" would fall
    // through to pending.
    const QString t = text.toUpper();
    if (t == QLatin1String("COOKING"))
        return KitchenItemStatus::cooking;
    if (t == QLatin1String("READY"))
        return KitchenItemStatus::ready;
    // "PENDING" has no test of its own and lands here along with empty and unknown texts. A status
    // added to the server would therefore read as pending until it gets a test above.
    return KitchenItemStatus::pending;
}

OrderStatus orderStatusFromWire(const QString &text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("IN_PROGRESS"))
        return OrderStatus::cooking;
    if (t == QLatin1String("READY"))
        return OrderStatus::ready;
    if (t == QLatin1String("CANCELLED"))
        return OrderStatus::cancelled;
    // Takes "NEW" and everything unmatched, including "COOKING", which is a line status and not an
    // order status.
    return OrderStatus::newOrder;
}

OrderType orderTypeFromWire(const QString &text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("TAKEAWAY"))
        return OrderType::takeaway;
    if (t == QLatin1String("DELIVERY"))
        return OrderType::delivery;
    return OrderType::dineIn;
}

OrderSource orderSourceFromWire(const QString &text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("UZUM_TEZKOR"))
        return OrderSource::uzumTezkor;
    if (t == QLatin1String("TELEGRAM"))
        return OrderSource::telegram;
    if (t == QLatin1String("YANDEX_EATS"))
        return OrderSource::yandexEats;
    return OrderSource::own;
}

KdsRouting kdsRoutingFromWire(const QString &text)
{
    // Folded to lower case, unlike the other readers, because the routing texts themselves are
    // lower case.
    return text.toLower() == QLatin1String("other") ? KdsRouting::other : KdsRouting::mine;
}

QString name(KitchenItemStatus value)
{
    switch (value) {
    case KitchenItemStatus::pending: return QStringLiteral("pending");
    case KitchenItemStatus::cooking: return QStringLiteral("cooking");
    case KitchenItemStatus::ready: return QStringLiteral("ready");
    }
    // An undeclared value gives an empty name here, where wire would give a valid member's text,
    // so it cannot pass for pending in a log.
    return {};
}

QString name(OrderStatus value)
{
    switch (value) {
    case OrderStatus::newOrder: return QStringLiteral("newOrder");
    case OrderStatus::cooking: return QStringLiteral("cooking");
    case OrderStatus::ready: return QStringLiteral("ready");
    case OrderStatus::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

QString name(OrderType value)
{
    switch (value) {
    case OrderType::dineIn: return QStringLiteral("dineIn");
    case OrderType::takeaway: return QStringLiteral("takeaway");
    case OrderType::delivery: return QStringLiteral("delivery");
    }
    return {};
}

QString name(OrderSource value)
{
    switch (value) {
    case OrderSource::own: return QStringLiteral("own");
    case OrderSource::uzumTezkor: return QStringLiteral("uzumTezkor");
    case OrderSource::telegram: return QStringLiteral("telegram");
    case OrderSource::yandexEats: return QStringLiteral("yandexEats");
    }
    return {};
}

QString name(KdsRouting value)
{
    return value == KdsRouting::other ? QStringLiteral("other") : QStringLiteral("mine");
}
