/*
 * Reads the kitchen endpoints' JSON into plain records from the outside in: a feed reads its
 * orders, an order its lines and cancellations, each through a Reader that knows its place in the
 * answer. Null and absent values mostly get a default, and nothing here catches a type error, so
 * one bad line fails the whole feed. Values read and dropped never reach a record, though several
 * of those reads still reject a wrong type. The order of reads matters where one field is the
 * default of another.
 */
#include "features/kds/data/KdsDtos.h"

#include <cmath>

using KdsJson::Reader;

namespace {

QString lineUnit(const std::optional<QString> &unit)
{
    // "KG" and "Kg" become "kg"; anything else, a missing unit or "g" included, counts as pieces.
    return unit && unit->toLower() == QLatin1String("kg") ? QStringLiteral("kg") : QStringLiteral("pcs");
}

int targetMinutes(const QJsonObject &object, const QString &key)
{
    // Anything but a usable number falls back to the default target rather
    // than rejecting the feed.
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return KdsTargetsDto::kDefaultMinutes;
    // Fractions are cut before the range check: 12.9 gives 12 and -0.5 gives 0, while -1 and
    // 1,000,001 fall back to the default. The check also keeps the cast below within int.
    const double t = std::trunc(v.toDouble());
    if (t < 0 || t > 1'000'000)
        return KdsTargetsDto::kDefaultMinutes;
    return int(t);
}

} // namespace

KdsTargetsDto kdsTargetsFromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    // Missing targets are no error and give the defaults of the record; any other value that is
    // not an object throws.
    if (json.isNull() || json.isUndefined())
        return {};
    const QJsonObject object = KdsJson::requireObject(json, ctx, QStringLiteral("targets"));
    return KdsTargetsDto{
        .dineIn = targetMinutes(object, QStringLiteral("dineIn")),
        .takeaway = targetMinutes(object, QStringLiteral("takeaway")),
        .delivery = targetMinutes(object, QStringLiteral("delivery")),
    };
}

void kdsCheckFeedWindow(const QJsonValue &json, const KdsReadContext &ctx)
{
    // A window that is no object, or an age in it that is neither a number nor null, throws here
    // and fails the feed, although the values are not kept.
    const Reader r(json, ctx, QStringLiteral("window"));
    (void)r.optionalWhole(QStringLiteral("maxAgeHours"));
    (void)r.optionalWhole(QStringLiteral("stopTtlMinutes"));
}

KdsOrderItemDto KdsOrderItemDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("item"));
    KdsOrderItemDto d;
    // The id is the one field a line must have: a missing or null id throws just as a wrong type
    // does.
    d.id = r.requiredText(QStringLiteral("id"));
    d.productId = r.textOr(QStringLiteral("productId"), QString());
    d.productName = r.textOr(QStringLiteral("productName"), QString());
    d.quantity = r.wholeOr(QStringLiteral("quantity"), 0);
    // Falls back to the quantity, so it has to be read after it.
    d.orderedQuantity = r.wholeOr(QStringLiteral("orderedQuantity"), d.quantity);
    d.readyQuantity = r.wholeOr(QStringLiteral("readyQuantity"), 0);
    d.itemStatus = r.textOr(QStringLiteral("itemStatus"), QStringLiteral("PENDING"));
    // The unit must be a text or null; a number here throws before lineUnit sees it.
    d.unit = lineUnit(r.nullableText(QStringLiteral("unit")));
    d.firedWeight = r.optionalReal(QStringLiteral("firedWeight"));
    // The first value present wins: the amount sent, then the fired weight, then the quantity.
    // Quantity 1 with a fired weight of 0.35 and no amount gives 0.35; without the weight it gives
    // 1.0. An amount sent as 0 stays 0.
    d.amount = r.optionalReal(QStringLiteral("amount")).value_or(d.firedWeight.value_or(double(d.quantity)));
    // A date that can't be read counts as missing, so the line is kept without a fired time.
    d.firedAt = r.date(QStringLiteral("firedAt"));
    d.routing = r.textOr(QStringLiteral("routing"), QStringLiteral("mine"));
    d.kdsGroupIds = r.texts(QStringLiteral("kdsGroupIds"));
    // Only a JSON true sets it; a text "true" or a 1 reads as false and does not throw.
    d.takeaway = r.flag(QStringLiteral("takeaway"));
    // Optional texts are lenient: a number is taken in its text form, and an empty text counts as
    // absent.
    d.notes = r.optionalText(QStringLiteral("notes"));
    d.comboName = r.optionalText(QStringLiteral("comboName"));
    d.comboInstanceId = r.optionalText(QStringLiteral("comboInstanceId"));
    (void)r.optionalText(QStringLiteral("variantId"));
    d.variantName = r.optionalText(QStringLiteral("variantName"));
    (void)r.optionalText(QStringLiteral("stationId"));
    d.modifiers = r.objects(QStringLiteral("modifiers"));
    return d;
}

KdsCancellationDto KdsCancellationDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("cancellation"));
    KdsCancellationDto d;
    d.id = r.requiredText(QStringLiteral("id"));
    d.orderId = r.textOr(QStringLiteral("orderId"), QString());
    d.itemId = r.textOr(QStringLiteral("itemId"), QString());
    d.productId = r.textOr(QStringLiteral("productId"), QString());
    d.productName = r.textOr(QStringLiteral("productName"), QString());
    d.variantName = r.optionalText(QStringLiteral("variantName"));
    d.quantity = r.wholeOr(QStringLiteral("quantity"), 0);
    d.weight = r.optionalReal(QStringLiteral("weight"));
    // Kept apart from its default, because a missing unit is worked out from the weight here
    // rather than taken as pieces: a weight of 0.4 without a unit gives "kg", while no weight or a
    // weight of 0 gives "pcs". A unit that was sent wins over the weight.
    const auto unit = r.nullableText(QStringLiteral("unit"));
    if (unit)
        d.unit = lineUnit(unit);
    else
        d.unit = d.weight.value_or(0) > 0 ? QStringLiteral("kg") : QStringLiteral("pcs");
    d.amount = r.optionalReal(QStringLiteral("amount")).value_or(d.weight.value_or(double(d.quantity)));
    d.note = r.optionalText(QStringLiteral("note"));
    d.reason = r.optionalText(QStringLiteral("reason"));
    // A missing or unreadable date takes the context's time, so this field is set in every
    // cancellation read. The acknowledgement below has no such fallback: its absence carries
    // meaning.
    d.createdAt = r.date(QStringLiteral("createdAt")).value_or(ctx.now);
    d.acknowledgedAt = r.date(QStringLiteral("acknowledgedAt"));
    return d;
}

KdsOrderDto KdsOrderDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("order"));
    KdsOrderDto d;
    d.id = r.requiredText(QStringLiteral("id"));
    // Accepts a number as well as a text, so 12 and "12" both give "12"; a missing number gives an
    // empty text.
    d.orderNumber = KdsJson::textForm(r.value(QStringLiteral("orderNumber")));
    d.label = r.optionalText(QStringLiteral("label"));
    // The defaults for type, source and status apply only to null or absent values. Any text that
    // was sent is kept, known or not.
    d.orderType = r.textOr(QStringLiteral("orderType"), QStringLiteral("DINE_IN"));
    d.source = r.textOr(QStringLiteral("source"), QStringLiteral("OWN"));
    d.status = r.textOr(QStringLiteral("status"), QStringLiteral("NEW"));
    (void)r.optionalText(QStringLiteral("tableId"));
    d.tableNumber = r.optionalWhole(QStringLiteral("tableNumber"));
    d.placeName = r.optionalText(QStringLiteral("placeName"));
    d.waiterName = r.optionalText(QStringLiteral("waiterName"));
    d.customerName = r.optionalText(QStringLiteral("customerName"));
    d.guestCount = r.optionalWhole(QStringLiteral("guestCount"));
    d.notes = r.optionalText(QStringLiteral("notes"));
    d.frozen = r.flag(QStringLiteral("frozen"));
    d.paid = r.flag(QStringLiteral("paid"));
    d.stop = r.flag(QStringLiteral("stop"));
    d.stopReason = r.optionalText(QStringLiteral("stopReason"));
    d.allFiredReady = r.flag(QStringLiteral("allFiredReady"));
    (void)r.optionalWhole(QStringLiteral("elapsedSeconds"));
    d.version = r.wholeOr(QStringLiteral("version"), 0);
    d.createdAt = r.date(QStringLiteral("createdAt")).value_or(ctx.now);
    // Needs createdAt read first. Without a fired time the order counts as fired when created, and
    // without either date both take the context's time.
    d.firedAt = r.date(QStringLiteral("firedAt")).value_or(d.createdAt);
    // Each line and cancellation is read by its own fromJson, and an exception from any of them
    // leaves this order unread.
    d.items = r.records<KdsOrderItemDto>(QStringLiteral("items"), &KdsOrderItemDto::fromJson);
    d.cancellations = r.records<KdsCancellationDto>(QStringLiteral("cancellations"), &KdsCancellationDto::fromJson);
    return d;
}

KdsFeedDto KdsFeedDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("feed"));
    KdsFeedDto d;
    d.serverTime = r.date(QStringLiteral("serverTime")).value_or(ctx.now);
    if (const auto window = r.nullableObject(QStringLiteral("window")))
        kdsCheckFeedWindow(*window, ctx.at(QStringLiteral("window")));
    (void)r.texts(QStringLiteral("selectedGroupIds"));
    // Checked here so that the error says "an object or null"; the reader of the targets would
    // name only an object, though null is accepted too.
    if (!r.isNullOrAbsent(QStringLiteral("targets")) && !r.value(QStringLiteral("targets")).isObject())
        r.reject(QStringLiteral("targets"), QStringLiteral("an object or null"));
    d.targets = kdsTargetsFromJson(r.value(QStringLiteral("targets")), ctx.at(QStringLiteral("targets")));
    d.orders = r.records<KdsOrderDto>(QStringLiteral("orders"), &KdsOrderDto::fromJson);
    return d;
}

KdsItemStatusResultDto KdsItemStatusResultDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("result"));
    KdsItemStatusResultDto d;
    d.itemStatus = r.textOr(QStringLiteral("itemStatus"), QStringLiteral("PENDING"));
    // A missing or null item leaves the field empty, while an item that is present must be a
    // complete, readable line.
    if (const auto item = r.nullableObject(QStringLiteral("item")))
        d.item = KdsOrderItemDto::fromJson(*item, ctx.at(QStringLiteral("item")));
    // Nothing of the order is kept. Its flags go through strictBool, which throws on a wrong type
    // where flag would read it as false.
    if (const auto order = r.nullableObject(QStringLiteral("order"))) {
        const Reader o(*order, ctx.at(QStringLiteral("order")));
        (void)o.nullableText(QStringLiteral("status"));
        (void)o.strictBool(QStringLiteral("frozen"), false);
        (void)o.strictBool(QStringLiteral("stop"), false);
        (void)o.strictBool(QStringLiteral("allFiredReady"), false);
        (void)o.optionalReal(QStringLiteral("version"));
    }
    (void)r.nullableText(QStringLiteral("orderId"));
    (void)r.nullableText(QStringLiteral("itemId"));
    return d;
}

BulkStatusItemResultDto BulkStatusItemResultDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("result"));
    BulkStatusItemResultDto d;
    // A result that doesn't say ok counts as failed, and a value other than true, false or null
    // throws.
    d.ok = r.strictBool(QStringLiteral("ok"), false);
    (void)r.nullableText(QStringLiteral("orderId"));
    (void)r.optionalReal(QStringLiteral("statusCode"));
    (void)r.nullableText(QStringLiteral("error"));
    return d;
}

BulkStatusResultDto BulkStatusResultDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("bulk result"));
    return BulkStatusResultDto{
        .results = r.records<BulkStatusItemResultDto>(QStringLiteral("results"), &BulkStatusItemResultDto::fromJson)};
}

KdsRecipeItemDto KdsRecipeItemDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("recipe item"));
    KdsRecipeItemDto d;
    const QString name = r.nullableText(QStringLiteral("name")).value_or(QString()).trimmed();
    const auto ingredientId = r.nullableText(QStringLiteral("ingredientId"));
    // A name that is blank after trimming gives way to the ingredient's id: "  " with id "i7"
    // shows "i7". With neither, the name is empty.
    d.name = name.isEmpty() ? ingredientId.value_or(QString()) : name;
    d.grossQuantity = r.realOr(QStringLiteral("grossQuantity"), 0);
    d.netQuantity = r.realOr(QStringLiteral("netQuantity"), 0);
    // A blank unit of measure counts as none, so the field is either empty or holds visible text.
    d.uom = r.trimmedText(QStringLiteral("uom"));
    (void)r.flag(QStringLiteral("optional"));
    d.semiFinished = r.flag(QStringLiteral("semiFinished"));
    return d;
}

KdsRecipeDto KdsRecipeDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("recipe"));
    KdsRecipeDto d;
    d.items = r.records<KdsRecipeItemDto>(QStringLiteral("items"), &KdsRecipeItemDto::fromJson);
    (void)r.optionalReal(QStringLiteral("outputQuantity"));
    (void)r.trimmedText(QStringLiteral("outputUom"));
    return d;
}

KdsProductDto KdsProductDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const Reader r(json, ctx, QStringLiteral("product"));
    KdsProductDto d;
    (void)r.nullableText(QStringLiteral("id"));
    (void)r.nullableText(QStringLiteral("name"));
    d.description = r.trimmedText(QStringLiteral("description"));
    d.image = r.photo(QStringLiteral("image"));
    (void)r.texts(QStringLiteral("kdsGroupIds"));
    // A product without a recipe keeps the field empty, which differs from a recipe that has no
    // items.
    if (const auto recipe = r.nullableObject(QStringLiteral("recipe")))
        d.recipe = KdsRecipeDto::fromJson(*recipe, ctx.at(QStringLiteral("recipe")));
    return d;
}

QList<QJsonObject> kdsGroupsFromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    // A null or absent answer means no stations; any other value that isn't an array throws.
    const QJsonArray array = KdsJson::requireArray(json, ctx, true);
    QList<QJsonObject> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // One element that isn't an object fails the whole list. The error names its index, such
        // as "[2]" when the context has no path. The keys inside an object are not checked here.
        if (!array.at(i).isObject())
            throw KdsTypeError(ctx.at(i).path, QStringLiteral("an object"), KdsJson::describe(array.at(i)));
        out.append(array.at(i).toObject());
    }
    return out;
}
