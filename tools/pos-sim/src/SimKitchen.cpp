/*
 * Keeps the orders in memory and applies what the kitchen screens and the POS do to them. A change
 * finds its order by id, checks it, edits it in place, then calls touch(), which raises the
 * version and emits changed; the answer is built last so it carries the new version. Readers see
 * only orders that isListed() accepts. Served, cancelled and stopped orders stay in the list for a
 * while so they can be recalled or shown, until a timer from scheduleRemoval() takes them out.
 */
#include "SimKitchen.h"

#include "SimOrderJson.h"

#include "core/async/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace {

// The only states the kitchen may set on a line; the request is turned to upper case before it is
// compared.
const QStringList kLineStatuses = {QStringLiteral("PENDING"), QStringLiteral("COOKING"), QStringLiteral("READY")};

QString orderNotFound() { return QStringLiteral("Buyurtma topilmadi"); }

} // namespace

// The builder gets its ids through this callback, so they come from the same counter as the ids
// made here and cannot collide with them.
SimKitchen::SimKitchen(Scheduler &scheduler, QObject *parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_orderBuilder(m_fixture, scheduler, [this](const char *prefix) { return nextId(prefix); })
{
}

SimKitchen::~SimKitchen() = default;

// Changes only the fixture. Orders already in the list stay until reset() replaces them with the
// opening orders.
bool SimKitchen::loadFixture(const QByteArray &json, QString *error)
{
    return m_fixture.load(json, error);
}

QString SimKitchen::nextId(const char *prefix)
{
    // One counter serves all prefixes, so after "ord-7" the next id may be "ln-8" and the number
    // alone is unique until reset().
    return QLatin1String(prefix) + QLatin1Char('-') + QString::number(m_nextId++);
}

void SimKitchen::reset()
{
    // The timers go before the ids start again at 1; one left over for an old "ord-5" could
    // otherwise take away the new order with that id.
    m_removalTimers.clear();
    m_orders.clear();
    m_nextNumber = 101;
    m_nextId = 1;
    {
        // Silences the order.created of each opening order, so listeners get one reset message
        // instead. The block must close before the emit below, or that message would be swallowed
        // as well.
        const QSignalBlocker quiet(this);
        for (const QJsonValue &spec : m_fixture.openingOrders())
            addOrder(spec.toObject());
    }
    Q_EMIT changed(QStringLiteral("order.updated"), QJsonObject{{QStringLiteral("reset"), true}});
}

SimOrder *SimKitchen::findOrder(const QString &orderId)
{
    // Looks through all stored orders, also those no longer listed, so callers test isListed()
    // where it matters. The pointer goes into m_orders and must not be kept across adding or
    // removing an order.
    for (SimOrder &o : m_orders)
        if (o.id == orderId)
            return &o;
    return nullptr;
}

const SimOrder *SimKitchen::order(const QString &orderId) const
{
    for (const SimOrder &o : m_orders)
        if (o.id == orderId)
            return &o;
    return nullptr;
}

bool SimKitchen::isListed(const SimOrder &order) const
{
    // A cancelled order is still listed: the kitchen has to see it until its removal timer runs.
    return !order.served && !order.stopAcknowledged;
}

QList<SimOrder> SimKitchen::openOrders() const
{
    QList<SimOrder> result;
    for (const SimOrder &o : m_orders)
        if (isListed(o))
            result.append(o);
    // Oldest first by firing time; the stable sort keeps orders fired at the same moment in the
    // order they were added, so tickets do not swap places between two reads.
    std::stable_sort(result.begin(), result.end(), [](const SimOrder &a, const SimOrder &b) {
        return a.firedAt < b.firedAt;
    });
    return result;
}

void SimKitchen::touch(SimOrder &order, const QString &type)
{
    // The version is raised before the signal so listeners get the new number. Callers go on using
    // the order after this returns, so a slot connected directly must not add or remove orders.
    ++order.version;
    Q_EMIT changed(type, QJsonObject{{QStringLiteral("orderId"), order.id},
                                     {QStringLiteral("version"), order.version},
                                     {QStringLiteral("status"), order.served ? QStringLiteral("SERVED") : order.status}});
}

void SimKitchen::setLineStatus(SimLine &line, const QString &status) const
{
    // A line is ready as a whole or not at all: READY sets readyQuantity to the full quantity, any
    // other state to 0. That is why code that changes a line's quantity calls this again with the
    // same status.
    line.itemStatus = status;
    line.readyQuantity = status == QLatin1String("READY") ? line.quantity : 0;
}

// Works out the order's status from its lines. CANCELLED is final here, and IN_PROGRESS does not
// fall back to NEW even if all lines are pending; a caller who wants NEW has to set it first. A
// READY order that gets an unready line goes back to IN_PROGRESS.
void SimKitchen::deriveStatus(SimOrder &order) const
{
    if (order.status == QLatin1String("CANCELLED"))
        return;
    if (order.allFiredReady()) {
        order.status = QStringLiteral("READY");
        return;
    }
    // Lines with a quantity of 0 have not been fired, so they do not count as work begun.
    const bool started = std::any_of(order.items.begin(), order.items.end(), [](const SimLine &l) {
        return l.quantity > 0 && l.itemStatus != QLatin1String("PENDING");
    });
    if (started || order.status == QLatin1String("IN_PROGRESS") || order.status == QLatin1String("READY"))
        order.status = QStringLiteral("IN_PROGRESS");
    else
        order.status = QStringLiteral("NEW");
}

void SimKitchen::scheduleRemoval(const QString &orderId, int delayMs)
{
    // Handles of fired timers stay in the map until here: a timer must not be
    // destroyed from inside its own callback.
    for (auto it = m_removalTimers.begin(); it != m_removalTimers.end();) {
        if (!it->second || !it->second->isActive())
            it = m_removalTimers.erase(it);
        else
            ++it;
    }
    // A second call for the same order replaces its timer, so the latest delay counts. The
    // callback looks the order up by id, since the order may have moved in the list or gone by
    // then.
    m_removalTimers[orderId] = m_scheduler.startOneShot(std::chrono::milliseconds(delayMs), [this, orderId] {
        const QString id = orderId;
        SimOrder *o = findOrder(id);
        if (!o)
            return;
        // A stop or an unread cancellation keeps the ticket until the kitchen saw it.
        if (isListed(*o) && (o->stop || o->hasUnreadCancellation()))
            return;
        // Read before the removal, after which the pointer is no longer valid. A served or stopped
        // order had already left the feed and was announced then, so only one still on the screens
        // gets an order.removed.
        const bool wasListed = isListed(*o);
        m_orders.removeIf([&](const SimOrder &x) { return x.id == id; });
        if (wasListed)
            Q_EMIT changed(QStringLiteral("order.removed"), QJsonObject{{QStringLiteral("orderId"), id}});
    });
}

void SimKitchen::cancelRemoval(const QString &orderId)
{
    auto it = m_removalTimers.find(orderId);
    // The cancelled handle stays in the map; the next scheduleRemoval() sweeps it out.
    if (it != m_removalTimers.end() && it->second)
        it->second->cancel();
}

// ---------------------------------------------------------------- reads

QJsonObject SimKitchen::orderJson(const SimOrder &order, const QStringList &groupIds) const
{
    return SimOrderJson::order(order, m_scheduler.now(), groupIds);
}

QJsonArray SimKitchen::ordersJson() const
{
    QJsonArray result;
    for (const SimOrder &o : openOrders())
        result.append(orderJson(o));
    return result;
}

SimReply SimKitchen::feed(const QStringList &groupIds) const
{
    // One reading of the clock serves the whole window, so its times agree: at 18:00 firedSince is
    // 06:00 and stopSince 17:30. They are reported to the client; which orders are sent is decided
    // by openOrders() and hasGroup().
    const QDateTime now = m_scheduler.now();
    QJsonArray orders;
    for (const SimOrder &o : openOrders())
        if (o.hasGroup(groupIds))
            orders.append(orderJson(o, groupIds));
    return SimReply::json(QJsonObject{
        {QStringLiteral("serverTime"), SimOrderJson::time(now)},
        {QStringLiteral("window"), QJsonObject{{QStringLiteral("maxAgeHours"), 12},
                                               {QStringLiteral("stopTtlMinutes"), 30},
                                               {QStringLiteral("firedSince"), SimOrderJson::time(now.addSecs(-12 * 3600))},
                                               {QStringLiteral("stopSince"), SimOrderJson::time(now.addSecs(-30 * 60))}}},
        {QStringLiteral("selectedGroupIds"), QJsonArray::fromStringList(groupIds)},
        {QStringLiteral("targets"), m_fixture.targets()},
        {QStringLiteral("orders"), orders},
    });
}

// ---------------------------------------------------------------- kitchen changes

SimReply SimKitchen::updateItemStatus(const QString &orderId, const QString &itemId, const QJsonValue &body)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    auto it = std::find_if(o->items.begin(), o->items.end(), [&](const SimLine &l) { return l.id == itemId; });
    if (it == o->items.end())
        return SimReply::error(404, QStringLiteral("Taom qatori topilmadi"), QStringLiteral("not_found"));
    const QJsonObject request = body.toObject();
    const QString status = request.value(QLatin1String("status")).toString().toUpper();
    if (!kLineStatuses.contains(status))
        return SimReply::error(400, QStringLiteral("Noma'lum status"), QStringLiteral("bad_status"));
    if (o->status == QLatin1String("CANCELLED"))
        return SimReply::error(409, QStringLiteral("Buyurtma bekor qilingan"), QStringLiteral("order_cancelled"));
    if (it->quantity <= 0)
        return SimReply::error(409, QStringLiteral("Bu qator hali oshxonaga yuborilmagan"), QStringLiteral("not_fired"));

    const QJsonValue q = request.value(QLatin1String("quantity"));
    // Without a quantity the whole line moves.
    int move = it->quantity;
    if (!q.isUndefined() && !q.isNull()) {
        // Fractions, zero and negative numbers are refused. More than the line holds is cut to its
        // quantity, and a line sold by kg moves whole whatever number is given.
        if (!q.isDouble() || q.toDouble() != std::floor(q.toDouble()) || q.toDouble() < 1)
            return SimReply::error(400, QStringLiteral("\"quantity\" musbat butun son bo'lishi kerak"),
                                   QStringLiteral("bad_quantity"));
        if (it->unit != QLatin1String("kg"))
            move = std::min(it->quantity, int(q.toDouble()));
    }

    SimLine changedLine;
    bool didChange = false;
    if (move < it->quantity) {
        // Some pieces move on, the rest stay: the moved pieces become a line of their own.
        SimLine part = *it;
        part.id = nextId("ln");
        part.quantity = move;
        part.orderedQuantity = move;
        setLineStatus(part, status);
        // With 5 pending pieces of which 2 start cooking, the new line has 2 and this one keeps 3.
        // The ordered count drops by the same 2 but not below what is left: 6 ordered and 5 fired
        // become 4 and 3.
        it->quantity -= move;
        it->orderedQuantity = std::max(it->quantity, it->orderedQuantity - move);
        setLineStatus(*it, it->itemStatus);
        // The position is taken before inserting because the insert makes the iterator invalid.
        // The answer is therefore built from the copy in changedLine and not from the iterator.
        const qsizetype index = std::distance(o->items.begin(), it);
        o->items.insert(index + 1, part);
        changedLine = part;
        didChange = true;
    } else {
        // Repeating the present status is accepted but raises no version and sends no event, so a
        // second tap on a screen causes no refresh elsewhere.
        didChange = it->itemStatus != status;
        setLineStatus(*it, status);
        changedLine = *it;
    }
    if (didChange) {
        deriveStatus(*o);
        touch(*o);
    }
    return SimReply::json(QJsonObject{
        {QStringLiteral("orderId"), o->id},
        {QStringLiteral("itemId"), changedLine.id},
        {QStringLiteral("itemStatus"), changedLine.itemStatus},
        {QStringLiteral("item"), SimOrderJson::line(changedLine)},
        {QStringLiteral("order"), QJsonObject{{QStringLiteral("status"), o->status},
                                              {QStringLiteral("frozen"), o->frozen},
                                              {QStringLiteral("stop"), o->stop},
                                              {QStringLiteral("allFiredReady"), o->allFiredReady()},
                                              {QStringLiteral("version"), o->version}}},
    });
}

// Applies one target to an order for the given groups and returns the refusal, or nothing on
// success. A refusal leaves the order unchanged. The version is not raised here: bulkStatus() and
// recall() call touch() afterwards.
std::optional<SimReply> SimKitchen::applyTarget(SimOrder &order, const QStringList &groupIds, const QString &target)
{
    const QString t = target.toLower();
    static const QStringList known = {QStringLiteral("confirmed"), QStringLiteral("preparing"),
                                      QStringLiteral("ready"), QStringLiteral("cancelled"), QStringLiteral("served")};
    if (!known.contains(t))
        return SimReply::error(400, QStringLiteral("Noma'lum targetStatus: ") + target, QStringLiteral("bad_status"));
    // A cancellation from the till is final for the kitchen, while one the kitchen set itself can
    // be recalled below.
    if (order.cancelledByPos)
        return SimReply::error(409, QStringLiteral("Buyurtma kassada bekor qilingan"), QStringLiteral("order_cancelled"));
    const bool wasClosed = order.served || order.status == QLatin1String("CANCELLED");
    if (t != QLatin1String("cancelled") && t != QLatin1String("served") && wasClosed) {
        // Recalling brings a served or cancelled ticket back to the kitchen.
        order.served = false;
        order.status = QStringLiteral("IN_PROGRESS");
        // Without this the removal planned when the ticket was closed would still run and take the
        // recalled order away.
        cancelRemoval(order.id);
    }
    if (t == QLatin1String("confirmed")) {
        for (SimLine &l : order.items)
            if (l.inGroups(groupIds))
                setLineStatus(l, QStringLiteral("PENDING"));
        // Set to NEW first because deriveStatus() does not step back from IN_PROGRESS by itself.
        // If another group's line is already cooking, the order still ends up IN_PROGRESS.
        order.status = QStringLiteral("NEW");
        deriveStatus(order);
    } else if (t == QLatin1String("preparing")) {
        // Only finished lines go back to cooking; a pending line stays pending.
        for (SimLine &l : order.items)
            if (l.inGroups(groupIds) && l.itemStatus == QLatin1String("READY"))
                setLineStatus(l, QStringLiteral("COOKING"));
        order.status = QStringLiteral("IN_PROGRESS");
        deriveStatus(order);
    } else if (t == QLatin1String("ready")) {
        for (SimLine &l : order.items)
            if (l.inGroups(groupIds) && l.quantity > 0)
                setLineStatus(l, QStringLiteral("READY"));
        // The order becomes READY only when the fired lines of the other groups are ready too;
        // until then it is IN_PROGRESS.
        deriveStatus(order);
    } else if (t == QLatin1String("cancelled")) {
        order.status = QStringLiteral("CANCELLED");
        // With a stop still open no timer is started; ackStop() starts it when the kitchen has
        // seen the stop.
        if (!order.stop)
            scheduleRemoval(order.id, kCancelledListedMs);
    } else {
        if (order.status == QLatin1String("CANCELLED"))
            return SimReply::error(409, QStringLiteral("Buyurtma bekor qilingan"), QStringLiteral("order_cancelled"));
        order.served = true;
        scheduleRemoval(order.id, kServedForgetMs);
    }
    return std::nullopt;
}

SimReply SimKitchen::bulkStatus(const QStringList &groupIds, const QJsonValue &body)
{
    const QJsonObject request = body.toObject();
    const QJsonValue ids = request.value(QLatin1String("orderIds"));
    const QJsonValue target = request.value(QLatin1String("targetStatus"));
    if (!ids.isArray() || !target.isString())
        return SimReply::error(400, QStringLiteral("\"orderIds\" ro'yxati va \"targetStatus\" matni kerak"),
                               QStringLiteral("bad_request"));
    // Each order is handled on its own and failures are reported per entry, so one unknown id does
    // not hold back the rest and the answer as a whole is still a success. An id listed twice is
    // applied twice.
    QJsonArray results;
    for (const QJsonValue &id : ids.toArray()) {
        const QString orderId = id.toVariant().toString();
        SimOrder *o = findOrder(orderId);
        std::optional<SimReply> failure;
        // Served orders are accepted here although they are no longer listed, which lets a bulk
        // call bring them back while they are still stored.
        if (!o || o->stopAcknowledged)
            failure = SimReply::error(404, orderNotFound());
        else
            failure = applyTarget(*o, groupIds, target.toString());
        if (failure) {
            results.append(QJsonObject{{QStringLiteral("orderId"), orderId},
                                       {QStringLiteral("ok"), false},
                                       {QStringLiteral("statusCode"), failure->status},
                                       {QStringLiteral("error"), failure->body.toObject().value(QLatin1String("detail"))}});
        } else {
            touch(*o, o->served ? QStringLiteral("order.served") : QStringLiteral("order.updated"));
            results.append(QJsonObject{{QStringLiteral("orderId"), orderId},
                                       {QStringLiteral("ok"), true},
                                       {QStringLiteral("statusCode"), 200},
                                       {QStringLiteral("error"), QJsonValue()}});
        }
    }
    return SimReply::json(QJsonObject{{QStringLiteral("results"), results}});
}

// Moves a ticket one step on: a NEW order starts, one in progress gets this station's fired lines
// marked ready, a READY one is served. For a single station that is three bumps. With two stations
// the second bump finishes only the caller's lines, and the order waits in progress for the other.
SimReply SimKitchen::bump(const QString &orderId, const QStringList &groupIds)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    if (o->status == QLatin1String("CANCELLED"))
        return SimReply::error(409, QStringLiteral("Buyurtma bekor qilingan"), QStringLiteral("order_cancelled"));
    QString type = QStringLiteral("order.updated");
    if (o->status == QLatin1String("NEW")) {
        o->status = QStringLiteral("IN_PROGRESS");
    } else if (o->status == QLatin1String("IN_PROGRESS")) {
        for (SimLine &l : o->items)
            if (l.inGroups(groupIds) && l.quantity > 0)
                setLineStatus(l, QStringLiteral("READY"));
        deriveStatus(*o);
    } else {
        o->served = true;
        scheduleRemoval(o->id, kServedForgetMs);
        type = QStringLiteral("order.served");
    }
    touch(*o, type);
    return SimReply::json(orderJson(*o, groupIds));
}

SimReply SimKitchen::served(const QString &orderId)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    if (o->status == QLatin1String("CANCELLED"))
        return SimReply::error(409, QStringLiteral("Buyurtma bekor qilingan"), QStringLiteral("order_cancelled"));
    // Lines need not be ready for this. The status field keeps its value, since served is a
    // separate flag; the order stays stored until the timer runs, so recall() can still find it.
    o->served = true;
    scheduleRemoval(o->id, kServedForgetMs);
    touch(*o, QStringLiteral("order.served"));
    return SimReply::json(QJsonObject{{QStringLiteral("ok"), true},
                                      {QStringLiteral("orderId"), o->id},
                                      {QStringLiteral("status"), QStringLiteral("SERVED")}});
}

SimReply SimKitchen::recall(const QString &orderId, const QStringList &groupIds, const QString &targetStatus)
{
    SimOrder *o = findOrder(orderId);
    // Does not ask isListed(), because a served order is just what recall is for. An order whose
    // stop was confirmed cannot come back.
    if (!o || o->stopAcknowledged)
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    if (targetStatus.isEmpty())
        return SimReply::error(400, QStringLiteral("\"targetStatus\" kerak"), QStringLiteral("bad_status"));
    if (auto failure = applyTarget(*o, groupIds, targetStatus))
        return *failure;
    touch(*o, o->served ? QStringLiteral("order.served") : QStringLiteral("order.updated"));
    return SimReply::json(orderJson(*o, groupIds));
}

SimReply SimKitchen::ackStop(const QString &orderId)
{
    SimOrder *o = findOrder(orderId);
    // Acknowledging again (another screen of the same kitchen) is no error.
    if (!o || (!isListed(*o) && !o->stopAcknowledged))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    // Without an open stop the call changes nothing and answers with the current version.
    if (o->stop) {
        o->stop = false;
        if (o->status == QLatin1String("CANCELLED")) {
            // A cancelled order stays on the screens for this time after the stop is confirmed, so
            // it is sent as an update and not as a removal.
            scheduleRemoval(o->id, kCancelledListedMs);
            touch(*o);
        } else {
            // The POS stopped it and the kitchen saw that: it leaves the
            // kitchen's feed at once and does not come back.
            o->stopAcknowledged = true;
            // Only frees the memory later. The order is unlisted from this point, so the timer
            // will not announce a second removal.
            scheduleRemoval(o->id, kServedForgetMs);
            touch(*o, QStringLiteral("order.removed"));
        }
    }
    return SimReply::json(QJsonObject{{QStringLiteral("ok"), true},
                                      {QStringLiteral("orderId"), o->id},
                                      {QStringLiteral("stop"), false},
                                      {QStringLiteral("version"), o->version}});
}

SimReply SimKitchen::ackCancellation(const QString &cancellationId, const QJsonValue &body)
{
    // The body may be left out. An employeeId is checked for its type but is not stored with the
    // cancellation.
    if (!body.isObject() && !body.isNull() && !body.isUndefined())
        return SimReply::error(400, QStringLiteral("JSON obyekt kerak"), QStringLiteral("bad_request"));
    const QJsonValue employee = body.toObject().value(QLatin1String("employeeId"));
    if (!employee.isUndefined() && !employee.isNull() && !employee.isString())
        return SimReply::error(400, QStringLiteral("\"employeeId\" matn bo'lishi kerak"), QStringLiteral("bad_request"));
    for (SimOrder &o : m_orders) {
        for (SimCancellation &c : o.cancellations) {
            if (c.id != cancellationId)
                continue;
            // A repeated call keeps the first time and returns it, without a new version or event.
            if (!c.acknowledgedAt) {
                c.acknowledgedAt = m_scheduler.now();
                // Tested after the time is set, so confirming the last unread cancellation is what
                // starts the removal. If a stop is still open, ackStop() starts it instead.
                if (o.status == QLatin1String("CANCELLED") && !o.stop && !o.hasUnreadCancellation())
                    scheduleRemoval(o.id, kCancelledListedMs);
                touch(o);
            }
            return SimReply::json(QJsonObject{{QStringLiteral("id"), c.id},
                                              {QStringLiteral("orderId"), o.id},
                                              {QStringLiteral("acknowledgedAt"), SimOrderJson::time(*c.acknowledgedAt)}});
        }
    }
    return SimReply::error(404, QStringLiteral("Bekor qilish topilmadi"), QStringLiteral("not_found"));
}

// ---------------------------------------------------------------- POS side

SimReply SimKitchen::addOrder(const QJsonObject &spec)
{
    SimReply refusal;
    std::optional<SimOrder> o = m_orderBuilder.order(spec, &refusal);
    if (!o)
        return refusal;
    // Number and order id are given only after the builder accepted the spec, so a refused order
    // leaves no gap in the order numbers.
    o->id = nextId("ord");
    o->orderNumber = m_nextNumber++;
    m_orders.append(*o);
    // Taken after the append, since from here on the stored copy is the one that counts.
    SimOrder &stored = m_orders.last();
    Q_EMIT changed(QStringLiteral("order.created"), QJsonObject{{QStringLiteral("orderId"), stored.id},
                                                                {QStringLiteral("version"), stored.version},
                                                                {QStringLiteral("status"), stored.status}});
    return SimReply::json(orderJson(stored), 201);
}

SimReply SimKitchen::addLine(const QString &orderId, const QJsonObject &spec)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    if (o->status == QLatin1String("CANCELLED"))
        return SimReply::error(409, QStringLiteral("Buyurtma bekor qilingan"), QStringLiteral("order_cancelled"));
    SimReply refusal;
    // One spec can give several lines, so they are handled as a list. It is built completely
    // before any is added, and a refusal leaves the order untouched.
    std::optional<QList<SimLine>> lines = m_orderBuilder.lines(spec, &refusal);
    if (!lines)
        return refusal;
    for (SimLine &l : *lines) {
        // A late addition is fired now, after the order itself.
        if (o->orderType != QLatin1String("DINE_IN"))
            l.takeaway = true;
        o->items.append(l);
    }
    // New lines that are not ready pull a READY order back to IN_PROGRESS.
    deriveStatus(*o);
    touch(*o);
    QJsonArray added;
    for (const SimLine &l : std::as_const(*lines))
        added.append(SimOrderJson::line(l));
    return SimReply::json(QJsonObject{{QStringLiteral("order"), orderJson(*o)}, {QStringLiteral("items"), added}}, 201);
}

SimReply SimKitchen::stopOrder(const QString &orderId, const QString &reason)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    // The status stays as it is; a stop is a flag the kitchen clears through ackStop(). Stopping
    // again replaces the reason.
    o->stop = true;
    o->stopReason = reason.isEmpty() ? QStringLiteral("Kassir to'xtatdi") : reason;
    touch(*o);
    return SimReply::json(orderJson(*o));
}

SimReply SimKitchen::cancel(const QString &orderId, const QString &itemId, int quantity, const QString &reason)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    const QDateTime now = m_scheduler.now();
    // Notes a cancellation with a copy of the line's details, because the line itself may be
    // erased right after. It gives back the new id for the answer.
    auto record = [&](const SimLine &l, int pieces) {
        SimCancellation c;
        c.id = nextId("cn");
        c.orderId = o->id;
        c.itemId = l.id;
        c.productId = l.productId;
        c.productName = l.productName;
        c.variantName = l.variantName;
        c.unit = l.unit;
        c.quantity = pieces;
        if (l.unit == QLatin1String("kg"))
            c.weight = l.firedWeight;
        c.reason = reason;
        c.createdAt = now;
        c.groupIds = l.groupIds;
        o->cancellations.append(c);
        return c.id;
    };
    QJsonArray created;
    if (itemId.isEmpty()) {
        if (o->status == QLatin1String("CANCELLED"))
            return SimReply::error(409, QStringLiteral("Buyurtma allaqachon bekor qilingan"), QStringLiteral("order_cancelled"));
        // Lines not yet fired get no record, as there is nothing for the kitchen to stop cooking.
        for (const SimLine &l : o->items)
            if (l.quantity > 0)
                created.append(record(l, l.quantity));
        o->status = QStringLiteral("CANCELLED");
        o->cancelledByPos = true;
        // The stop makes the kitchen confirm the cancellation; until ackStop() no removal is
        // planned, so the ticket stays visible.
        o->stop = true;
        o->stopReason = reason.isEmpty() ? QStringLiteral("Buyurtma bekor qilindi") : reason;
    } else {
        auto it = std::find_if(o->items.begin(), o->items.end(), [&](const SimLine &l) { return l.id == itemId; });
        if (it == o->items.end())
            return SimReply::error(404, QStringLiteral("Taom qatori topilmadi"), QStringLiteral("not_found"));
        // No quantity, one that covers all that was ordered, or a line sold by kg removes the
        // whole line. Of 4 ordered and 3 fired, cancelling 2 leaves 2 ordered and min(3, 2) = 2
        // fired; cancelling 4 removes the line and records 3.
        const bool whole = quantity <= 0 || quantity >= it->orderedQuantity || it->unit == QLatin1String("kg");
        const int pieces = whole ? std::max(it->quantity, 1) : quantity;
        // Must come before the erase below, which would leave the iterator pointing at nothing.
        created.append(record(*it, it->unit == QLatin1String("kg") ? 1 : pieces));
        if (whole) {
            o->items.erase(it);
        } else {
            it->orderedQuantity -= quantity;
            it->quantity = std::min(it->quantity, it->orderedQuantity);
            setLineStatus(*it, it->itemStatus);
        }
        // Removing the last line cancels the order but sets no stop, so confirming its
        // cancellations is enough to start the removal.
        if (o->items.isEmpty()) {
            o->status = QStringLiteral("CANCELLED");
            o->cancelledByPos = true;
        }
        // Taking away the only unfinished line can make the rest READY. For an order cancelled
        // just above this does nothing.
        deriveStatus(*o);
    }
    touch(*o);
    return SimReply::json(QJsonObject{{QStringLiteral("order"), orderJson(*o)}, {QStringLiteral("cancellationIds"), created}});
}

SimReply SimKitchen::setFrozen(const QString &orderId, bool frozen)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    // Setting the value it already has raises no version and sends no event; setPaid() works the
    // same way.
    if (o->frozen != frozen) {
        o->frozen = frozen;
        touch(*o);
    }
    return SimReply::json(orderJson(*o));
}

SimReply SimKitchen::setPaid(const QString &orderId, bool paid)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
    // Payment does not take the ticket off the screens: the kitchen still has to cook and serve
    // it.
    if (o->paid != paid) {
        o->paid = paid;
        touch(*o);
    }
    return SimReply::json(orderJson(*o));
}
