/*
 * Plays the guests and the cashier by feeding random events into SimKitchen through its ordinary
 * POS calls. start() sets the pace and scheduleNext() arms a one-shot timer, whose callback runs
 * step() and arms the next one until stop(). step() throws once to choose the kind of event and
 * falls back to a new order when the chosen one finds nothing to act on. All choices and delays
 * draw from the same generator, so adding, removing or reordering a draw changes everything that
 * follows for a given seed.
 */
#include "SimGenerator.h"

#include "SimKitchen.h"
#include "SimLog.h"

#include "core/async/Scheduler.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The picks below give the lengths of these lists as plain numbers: 4, 5, 3 and 3, in this order.
// Change a list and its pick() together, because an index past the end would read outside the
// array.
const char *const kDeliverySources[] = {"UZUM_TEZKOR", "TELEGRAM", "YANDEX_EATS", "OWN"};
const char *const kNotes[] = {"Tezroq, iltimos", "Allergiya: yong'oq", "Kam tuzli", "Bolalar uchun", "Achchiq bo'lmasin"};
const char *const kStopReasons[] = {"Mijoz kutib turibdi", "Stol ko'chirildi", "Kassir to'xtatdi"};
const char *const kCancelReasons[] = {"Mijoz voz kechdi", "Mahsulot tugadi", "Xato kiritilgan"};

} // namespace

SimGenerator::SimGenerator(SimKitchen &kitchen, Scheduler &scheduler, quint32 seed)
    : m_kitchen(kitchen), m_scheduler(scheduler), m_random(seed)
{
}

SimGenerator::~SimGenerator() = default;

void SimGenerator::start(double rushRate)
{
    // Any rate that is not positive means the calm pace, which also keeps scheduleNext() from
    // dividing by zero.
    m_rate = rushRate > 0 ? rushRate : kCalmEventsPerMinute;
    m_running = true;
    scheduleNext();
}

void SimGenerator::stop()
{
    // The flag is cleared besides cancelling the timer, so a callback that still arrives does
    // nothing.
    m_running = false;
    if (m_timer)
        m_timer->cancel();
}

void SimGenerator::scheduleNext()
{
    // The delay is the mean times 0.5 to 1.5, so events are uneven but keep the rate on average.
    // At 1.5 events a minute the mean is 40,000 ms and the delay lies between 20 and 60 s.
    const double meanMs = 60'000.0 / m_rate;
    const auto delay = std::chrono::milliseconds(qint64(meanMs * (0.5 + m_random.generateDouble())));
    // The handle that is firing now is kept until the next one fires.
    m_firedTimer = std::move(m_timer);
    m_timer = m_scheduler.startOneShot(delay, [this] {
        if (!m_running)
            return;
        step();
        scheduleNext();
    });
}

void SimGenerator::step()
{
    // Out of 100 throws about 62 are new orders, 15 late additions, 5 stops, 5 cancellations, 4
    // freezes and 9 payments. A throw of 0.80 means stopOne(); if no order can be stopped it
    // returns false and a new order is made instead. A change the kitchen refuses falls back the
    // same way.
    const double roll = m_random.generateDouble();
    bool done = false;
    if (roll < 0.62)
        done = false;
    else if (roll < 0.77)
        done = lateAddition();
    else if (roll < 0.82)
        done = stopOne();
    else if (roll < 0.87)
        done = cancelOne();
    else if (roll < 0.91)
        done = freezeOne();
    else
        done = payOne();
    if (!done)
        newOrder();
}

void SimGenerator::newOrder()
{
    const QJsonObject fixture = m_kitchen.fixture().json();
    const QJsonArray products = fixture.value(QLatin1String("products")).toArray();
    const QJsonArray combos = fixture.value(QLatin1String("combos")).toArray();
    // Without products there is nothing to order, so the event passes with no effect.
    if (products.isEmpty())
        return;
    QJsonObject spec;
    // Below 0.55 the order is dine-in, from there to 0.78 takeaway and above that delivery, so
    // roughly 55, 23 and 22 in 100. One throw decides it, which keeps the three shares adding up
    // to the whole.
    const double kind = m_random.generateDouble();
    if (kind < 0.55) {
        const QJsonArray places = fixture.value(QLatin1String("places")).toArray();
        const QJsonArray waiters = fixture.value(QLatin1String("waiters")).toArray();
        spec.insert(QStringLiteral("orderType"), QStringLiteral("DINE_IN"));
        spec.insert(QStringLiteral("tableNumber"), 1 + pick(20));
        spec.insert(QStringLiteral("guestCount"), 1 + pick(6));
        if (!places.isEmpty())
            spec.insert(QStringLiteral("placeName"), places.at(pick(int(places.size()))));
        if (!waiters.isEmpty())
            spec.insert(QStringLiteral("waiterName"), waiters.at(pick(int(waiters.size()))));
    } else {
        const QJsonArray customers = fixture.value(QLatin1String("customers")).toArray();
        const bool delivery = kind >= 0.78;
        QString source = QStringLiteral("OWN");
        if (delivery)
            source = QLatin1String(kDeliverySources[pick(4)]);
        else if (chance(0.3))
            source = QStringLiteral("TELEGRAM");
        spec.insert(QStringLiteral("orderType"), delivery ? QStringLiteral("DELIVERY") : QStringLiteral("TAKEAWAY"));
        spec.insert(QStringLiteral("source"), source);
        if (!customers.isEmpty())
            spec.insert(QStringLiteral("customerName"), customers.at(pick(int(customers.size()))));
        // Orders from an outside source carry a label made of its first two letters and a
        // four-digit number from 1000 to 9999, such as "UZ-4821" for UZUM_TEZKOR.
        if (source != QLatin1String("OWN"))
            spec.insert(QStringLiteral("label"), source.left(2) + QLatin1Char('-') + QString::number(1000 + pick(9000)));
    }
    if (chance(0.15))
        spec.insert(QStringLiteral("notes"), QLatin1String(kNotes[pick(5)]));

    QJsonArray items;
    // A set menu comes on top of the one to four lines below, so an order can have up to five
    // items.
    if (!combos.isEmpty() && chance(0.12))
        items.append(QJsonObject{{QStringLiteral("comboId"), combos.at(pick(int(combos.size()))).toObject().value(QLatin1String("id"))},
                                 {QStringLiteral("quantity"), 1 + pick(2)}});
    const int lines = 1 + pick(4);
    for (int i = 0; i < lines; ++i) {
        const QJsonObject p = products.at(pick(int(products.size()))).toObject();
        QJsonObject item{{QStringLiteral("productId"), p.value(QLatin1String("id"))}};
        if (p.value(QLatin1String("unit")).toString() == QLatin1String("kg")) {
            // A missing range or bound falls back to 0.3 and 0.8, because at() past the end of a
            // JSON array gives an undefined value. A draw of 0.5 then gives 0.3 + 0.5 * 0.5 =
            // 0.55.
            const QJsonArray range = p.value(QLatin1String("weightRange")).toArray();
            const double low = range.at(0).toDouble(0.3);
            const double high = range.at(1).toDouble(0.8);
            item.insert(QStringLiteral("weight"), low + (high - low) * m_random.generateDouble());
        } else {
            // Usually one to three pieces; in one case of five the upper bound is six, for the odd
            // large order.
            item.insert(QStringLiteral("quantity"), 1 + pick(chance(0.2) ? 6 : 3));
        }
        const QJsonArray variants = p.value(QLatin1String("variants")).toArray();
        if (!variants.isEmpty())
            item.insert(QStringLiteral("variantId"), variants.at(pick(int(variants.size()))).toObject().value(QLatin1String("id")));
        const QJsonArray options = p.value(QLatin1String("options")).toArray();
        if (!options.isEmpty() && chance(0.35))
            item.insert(QStringLiteral("modifiers"), QJsonArray{options.at(pick(int(options.size()))).toObject().value(QLatin1String("id"))});
        if (chance(0.08))
            item.insert(QStringLiteral("notes"), QLatin1String(kNotes[pick(5)]));
        items.append(item);
    }
    spec.insert(QStringLiteral("items"), items);
    const SimReply reply = m_kitchen.addOrder(spec);
    if (reply.status >= 300)
        qCWarning(lcPosSim).noquote() << "Generator could not add an order:" << reply.body.toObject().value(QLatin1String("detail")).toString();
    else // when it entered the feed, for whoever measures how soon a screen shows it
        qCInfo(lcPosSim).noquote() << "Generated order" << reply.body.toObject().value(QLatin1String("id")).toString();
}

bool SimGenerator::lateAddition()
{
    // openOrders() hands out copies, so the order picked here stays valid while the kitchen
    // changes its own list. The change itself goes by id. Only dine-in orders are taken, as guests
    // at a table order more.
    QList<SimOrder> open;
    for (const SimOrder &o : m_kitchen.openOrders())
        if (o.status != QLatin1String("CANCELLED") && o.orderType == QLatin1String("DINE_IN"))
            open.append(o);
    const QJsonArray products = m_kitchen.fixture().json().value(QLatin1String("products")).toArray();
    if (open.isEmpty() || products.isEmpty())
        return false;
    const SimOrder &o = open.at(pick(int(open.size())));
    const QJsonObject p = products.at(pick(int(products.size()))).toObject();
    QJsonObject item{{QStringLiteral("productId"), p.value(QLatin1String("id"))}};
    // An item sold by weight is sent with neither a quantity nor a weight, leaving the amount to
    // the kitchen's order builder.
    if (p.value(QLatin1String("unit")).toString() != QLatin1String("kg"))
        item.insert(QStringLiteral("quantity"), 1 + pick(2));
    const QJsonArray variants = p.value(QLatin1String("variants")).toArray();
    if (!variants.isEmpty())
        item.insert(QStringLiteral("variantId"), variants.at(0).toObject().value(QLatin1String("id")));
    return m_kitchen.addLine(o.id, item).status < 300;
}

bool SimGenerator::stopOne()
{
    QList<SimOrder> open;
    // Orders already stopped are left out, so a stop still waiting for the kitchen is not given a
    // new reason.
    for (const SimOrder &o : m_kitchen.openOrders())
        if (!o.stop && o.status != QLatin1String("CANCELLED"))
            open.append(o);
    if (open.isEmpty())
        return false;
    return m_kitchen.stopOrder(open.at(pick(int(open.size()))).id, QLatin1String(kStopReasons[pick(3)])).status < 300;
}

bool SimGenerator::cancelOne()
{
    QList<SimOrder> open;
    for (const SimOrder &o : m_kitchen.openOrders())
        if (o.status != QLatin1String("CANCELLED") && !o.items.isEmpty())
            open.append(o);
    if (open.isEmpty())
        return false;
    const SimOrder &o = open.at(pick(int(open.size())));
    const QString reason = QLatin1String(kCancelReasons[pick(3)]);
    // Three times in ten the whole order goes, which an empty line id means to cancel(). Otherwise
    // one line is hit: a line of 3 loses one piece, while a line of 1 passes 0, which removes it
    // whole.
    if (chance(0.3))
        return m_kitchen.cancel(o.id, {}, 0, reason).status < 300;
    const SimLine &line = o.items.at(pick(int(o.items.size())));
    return m_kitchen.cancel(o.id, line.id, line.quantity > 1 ? 1 : 0, reason).status < 300;
}

bool SimGenerator::freezeOne()
{
    QList<SimOrder> open;
    // Paid bills are not frozen. Nothing in this class unfreezes an order, so a frozen one stays
    // so until something else changes it.
    for (const SimOrder &o : m_kitchen.openOrders())
        if (!o.frozen && !o.paid && o.status != QLatin1String("CANCELLED"))
            open.append(o);
    if (open.isEmpty())
        return false;
    return m_kitchen.setFrozen(open.at(pick(int(open.size()))).id, true).status < 300;
}

bool SimGenerator::payOne()
{
    QList<SimOrder> open;
    // Frozen orders may be picked too; only the paid and the cancelled are passed over.
    for (const SimOrder &o : m_kitchen.openOrders())
        if (!o.paid && o.status != QLatin1String("CANCELLED"))
            open.append(o);
    if (open.isEmpty())
        return false;
    return m_kitchen.setPaid(open.at(pick(int(open.size()))).id, true).status < 300;
}
