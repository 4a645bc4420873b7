/*
 * Turns JSON specs into order and line records, checking products, variants, options and set menus
 * against the fixture. Both order() and lines() build each product through line(), and a set menu
 * becomes one line per part under a shared instance id. An error goes up from line() as text, and
 * the caller wraps it in a 400 reply and returns an empty optional. Ids are drawn while the work
 * goes on, so a spec refused half way has already used some up.
 */
#include "SimOrderBuilder.h"

#include "SimFixture.h"

#include "core/async/Scheduler.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kOrderTypes = {QStringLiteral("DINE_IN"), QStringLiteral("TAKEAWAY"), QStringLiteral("DELIVERY")};
const QStringList kSources = {QStringLiteral("OWN"), QStringLiteral("UZUM_TEZKOR"), QStringLiteral("TELEGRAM"),
                              QStringLiteral("YANDEX_EATS")};

SimReply badRequest(const QString &detail)
{
    return SimReply::error(400, detail, QStringLiteral("bad_request"));
}

} // namespace

// The fixture and the scheduler are held by reference and must outlive the builder; the id source
// is moved in and owned.
SimOrderBuilder::SimOrderBuilder(const SimFixture &fixture, const Scheduler &scheduler, IdSource nextId)
    : m_fixture(fixture), m_scheduler(scheduler), m_nextId(std::move(nextId))
{
}

// Builds one line or returns nullopt with the reason in error, which is written without a null
// check. The combo arguments are empty for a product sold alone.
std::optional<SimLine> SimOrderBuilder::line(const QJsonObject &spec, const QString &comboName,
                                          const QString &comboInstanceId, QString *error) const
{
    const QString productId = spec.value(QLatin1String("productId")).toString();
    if (!m_fixture.hasProduct(productId)) {
        *error = QStringLiteral("unknown productId \"%1\"").arg(productId);
        return std::nullopt;
    }
    const QJsonObject p = m_fixture.productSpec(productId);
    SimLine line;
    // Taken before the rest is checked: a refused spec still uses up its number.
    line.id = m_nextId("ln");
    line.productId = productId;
    // A delivery platform or a chat bot sends its own name for the dish.
    line.productName = spec.value(QLatin1String("productName")).toString(p.value(QLatin1String("name")).toString());
    // Whatever the menu says, a unit other than "kg" becomes "pcs", so the rest of the code has
    // two cases to handle.
    line.unit = p.value(QLatin1String("unit")).toString() == QLatin1String("kg") ? QStringLiteral("kg") : QStringLiteral("pcs");
    line.groupIds = QStringList{p.value(QLatin1String("groupId")).toString()};
    // lines() keeps this time, which makes a late addition newer than its order; order()
    // overwrites it.
    line.firedAt = m_scheduler.now();
    line.notes = spec.value(QLatin1String("notes")).toString();
    line.takeaway = spec.value(QLatin1String("takeaway")).toBool();
    line.comboName = comboName;
    line.comboInstanceId = comboInstanceId;
    // A line fires unless the spec says false. An unfired line keeps its ordered quantity but has
    // 0 fired pieces, so readiness checks skip it.
    const bool fire = spec.value(QLatin1String("fire")).toBool(true);
    if (line.unit == QLatin1String("kg")) {
        const QJsonArray range = p.value(QLatin1String("weightRange")).toArray();
        // Without a weight in the spec, the middle of the menu's range is used: 0.3 to 0.5 gives
        // 0.4. A range that is not a pair of values falls back to 0.5.
        const double fallback = range.size() == 2 ? (range.at(0).toDouble() + range.at(1).toDouble()) / 2 : 0.5;
        const double weight = spec.value(QLatin1String("weight")).toDouble(fallback);
        if (weight <= 0) {
            *error = QStringLiteral("\"weight\" must be above 0");
            return std::nullopt;
        }
        // A weighed line counts as one piece, whatever "quantity" the spec carries; the weight
        // holds the real amount.
        line.orderedQuantity = 1;
        line.quantity = fire ? 1 : 0;
        // Kept to three decimals: 0.41666 becomes 0.417.
        line.firedWeight = std::round(weight * 1000) / 1000;
    } else {
        const int quantity = spec.value(QLatin1String("quantity")).toInt(1);
        if (quantity < 1) {
            *error = QStringLiteral("\"quantity\" must be at least 1");
            return std::nullopt;
        }
        line.quantity = fire ? quantity : 0;
        // The ordered quantity cannot fall below the quantity: 2 with an ordered 1 gives 2, while
        // 2 with an ordered 5 leaves 3 pieces unfired.
        line.orderedQuantity = std::max(quantity, spec.value(QLatin1String("orderedQuantity")).toInt(quantity));
    }
    const QString variantId = spec.value(QLatin1String("variantId")).toString();
    if (!variantId.isEmpty()) {
        for (const QJsonValue &v : p.value(QLatin1String("variants")).toArray())
            if (v.toObject().value(QLatin1String("id")).toString() == variantId)
                line.variantName = v.toObject().value(QLatin1String("name")).toString();
        // The name doubles as the sign that the variant was found, so a menu variant without a
        // name is refused as unknown too.
        if (line.variantName.isEmpty()) {
            *error = QStringLiteral("unknown variantId \"%1\"").arg(variantId);
            return std::nullopt;
        }
        line.variantId = variantId;
    }
    // Modifiers arrive as plain option ids. Each one becomes an entry of quantity 1, so an id
    // given twice yields two entries.
    for (const QJsonValue &m : spec.value(QLatin1String("modifiers")).toArray()) {
        const QString optionId = m.toString();
        QString name;
        for (const QJsonValue &o : p.value(QLatin1String("options")).toArray())
            if (o.toObject().value(QLatin1String("id")).toString() == optionId)
                name = o.toObject().value(QLatin1String("name")).toString();
        if (name.isEmpty()) {
            *error = QStringLiteral("unknown option \"%1\"").arg(optionId);
            return std::nullopt;
        }
        line.modifiers.append(QJsonObject{{QStringLiteral("optionId"), optionId},
                                          {QStringLiteral("optionName"), name},
                                          {QStringLiteral("quantity"), 1}});
    }
    return line;
}

// Checks the order's own fields first, then builds the lines, then copies the details that need no
// checking. The refusal is written on failure alone and must not be null.
std::optional<SimOrder> SimOrderBuilder::order(const QJsonObject &spec, SimReply *refusal) const
{
    auto refuse = [refusal](const QString &detail) -> std::optional<SimOrder> {
        *refusal = badRequest(detail);
        return std::nullopt;
    };
    SimOrder o;
    // Upper-cased before the lookup, so "takeaway" is accepted and stored as "TAKEAWAY".
    o.orderType = spec.value(QLatin1String("orderType")).toString(QStringLiteral("DINE_IN")).toUpper();
    o.source = spec.value(QLatin1String("source")).toString(QStringLiteral("OWN")).toUpper();
    if (!kOrderTypes.contains(o.orderType))
        return refuse(QStringLiteral("unknown orderType"));
    if (!kSources.contains(o.source))
        return refuse(QStringLiteral("unknown source"));
    const QJsonArray items = spec.value(QLatin1String("items")).toArray();
    if (items.isEmpty())
        return refuse(QStringLiteral("an order needs \"items\""));

    const double ageMinutes = spec.value(QLatin1String("ageMinutes")).toDouble(0);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(ageMinutes >= 0 && ageMinutes <= kMaxAgeMinutes))
        return refuse(QStringLiteral("\"ageMinutes\" must be from 0 to %1").arg(kMaxAgeMinutes));
    const QDateTime now = m_scheduler.now();
    // Fractions of a minute count: 1.5 gives 90'000 ms, and the order is dated that far back.
    const qint64 ageMs = qint64(ageMinutes * 60'000);
    o.createdAt = now.addMSecs(-ageMs);
    o.firedAt = o.createdAt;
    for (const QJsonValue &v : items) {
        const QJsonObject itemSpec = v.toObject();
        QString error;
        const QString comboId = itemSpec.value(QLatin1String("comboId")).toString();
        if (!comboId.isEmpty()) {
            if (!m_fixture.hasCombo(comboId))
                return refuse(QStringLiteral("unknown comboId \"%1\"").arg(comboId));
            const QJsonObject combo = m_fixture.combo(comboId);
            const QString instance = m_nextId("combo");
            // The item's quantity goes to each part, so two of a set menu with three products sold
            // by the piece make three lines of 2 pieces.
            for (const QJsonValue &pid : combo.value(QLatin1String("products")).toArray()) {
                QJsonObject part{{QStringLiteral("productId"), pid},
                                 {QStringLiteral("quantity"), itemSpec.value(QLatin1String("quantity")).toInt(1)}};
                auto made = line(part, combo.value(QLatin1String("name")).toString(), instance, &error);
                if (!made)
                    return refuse(error);
                // Replaces the current time set by line(), so that the lines of a backdated order
                // are as old as the order itself.
                made->firedAt = o.firedAt;
                o.items.append(*made);
            }
            continue;
        }
        auto made = line(itemSpec, {}, {}, &error);
        if (!made)
            return refuse(error);
        made->firedAt = o.firedAt;
        o.items.append(*made);
    }
    o.label = spec.value(QLatin1String("label")).toString();
    // Testing the JSON type tells a missing table from table 0; a number given as text leaves the
    // table unset.
    if (spec.value(QLatin1String("tableNumber")).isDouble()) {
        o.tableNumber = spec.value(QLatin1String("tableNumber")).toInt();
        o.tableId = QStringLiteral("tbl-") + QString::number(*o.tableNumber);
    }
    o.placeName = spec.value(QLatin1String("placeName")).toString();
    o.waiterName = spec.value(QLatin1String("waiterName")).toString();
    o.customerName = spec.value(QLatin1String("customerName")).toString();
    if (spec.value(QLatin1String("guestCount")).isDouble())
        o.guestCount = spec.value(QLatin1String("guestCount")).toInt();
    o.notes = spec.value(QLatin1String("notes")).toString();
    o.frozen = spec.value(QLatin1String("frozen")).toBool();
    o.paid = spec.value(QLatin1String("paid")).toBool();
    // Outside the dining room each line is takeaway, whatever its own spec said. This must run
    // after the last line is appended.
    if (o.orderType != QLatin1String("DINE_IN"))
        for (SimLine &l : o.items)
            l.takeaway = true;
    return o;
}

// Reads the whole spec as a single item, unlike order(), which walks an "items" array. The result
// is complete or absent: one refused part of a set menu drops the parts already built.
std::optional<QList<SimLine>> SimOrderBuilder::lines(const QJsonObject &spec, SimReply *refusal) const
{
    auto refuse = [refusal](const QString &detail) -> std::optional<QList<SimLine>> {
        *refusal = badRequest(detail);
        return std::nullopt;
    };
    QString error;
    QList<SimLine> result;
    const QString comboId = spec.value(QLatin1String("comboId")).toString();
    if (!comboId.isEmpty()) {
        if (!m_fixture.hasCombo(comboId))
            return refuse(QStringLiteral("unknown comboId"));
        const QJsonObject combo = m_fixture.combo(comboId);
        const QString instance = m_nextId("combo");
        for (const QJsonValue &pid : combo.value(QLatin1String("products")).toArray()) {
            auto made = line(QJsonObject{{QStringLiteral("productId"), pid}}, combo.value(QLatin1String("name")).toString(),
                             instance, &error);
            if (!made)
                return refuse(error);
            result.append(*made);
        }
    } else {
        auto made = line(spec, {}, {}, &error);
        if (!made)
            return refuse(error);
        result.append(*made);
    }
    return result;
}
