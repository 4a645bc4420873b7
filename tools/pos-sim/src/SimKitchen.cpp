#include "SimKitchen.h"

#include "core/async/Scheduler.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kLineStatuses = {QStringLiteral("PENDING"), QStringLiteral("COOKING"), QStringLiteral("READY")};
const QStringList kOrderTypes = {QStringLiteral("DINE_IN"), QStringLiteral("TAKEAWAY"), QStringLiteral("DELIVERY")};
const QStringList kSources = {QStringLiteral("OWN"), QStringLiteral("UZUM_TEZKOR"), QStringLiteral("TELEGRAM"),
                              QStringLiteral("YANDEX_EATS")};

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

bool intersects(const QStringList &a, const QStringList &b)
{
    return std::any_of(a.begin(), a.end(), [&](const QString &x) { return b.contains(x); });
}

bool inGroups(const SimLine &line, const QStringList &groups)
{
    return groups.isEmpty() || intersects(line.groupIds, groups);
}

QString orderNotFound() { return QStringLiteral("Buyurtma topilmadi"); }

} // namespace

SimReply SimReply::error(int status, const QString &detail, const QString &code)
{
    QJsonObject body{{QStringLiteral("detail"), detail}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return json(body, status);
}

QString simIso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray simBuiltInFixture()
{
    QFile file(QStringLiteral(":/pos-sim/kitchen.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool SimOrder::allFiredReady() const
{
    bool any = false;
    for (const SimLine &line : items) {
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
    for (const SimCancellation &c : cancellations)
        if (intersects(c.groupIds, groups))
            return true;
    return false;
}

SimKitchen::SimKitchen(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

SimKitchen::~SimKitchen() = default;

bool SimKitchen::loadFixture(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("fixture is not JSON: ") + parseError.errorString());
    if (!doc.isObject())
        return fail(QStringLiteral("fixture must be a JSON object"));
    const QJsonObject root = doc.object();
    for (const char *key : {"groups", "products", "employees"})
        if (!root.value(QLatin1String(key)).isArray())
            return fail(QStringLiteral("fixture needs an array \"%1\"").arg(QLatin1String(key)));
    QHash<QString, QJsonObject> products;
    for (const QJsonValue &p : root.value(QLatin1String("products")).toArray()) {
        const QString id = p.toObject().value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return fail(QStringLiteral("every product needs an \"id\""));
        products.insert(id, p.toObject());
    }
    QHash<QString, QJsonObject> combos;
    for (const QJsonValue &c : root.value(QLatin1String("combos")).toArray())
        combos.insert(c.toObject().value(QLatin1String("id")).toString(), c.toObject());
    m_fixture = root;
    m_products = products;
    m_combos = combos;
    return true;
}

QString SimKitchen::nextId(const char *prefix)
{
    return QLatin1String(prefix) + QLatin1Char('-') + QString::number(m_nextId++);
}

void SimKitchen::reset()
{
    m_removalTimers.clear();
    m_orders.clear();
    m_nextNumber = 101;
    m_nextId = 1;
    {
        const QSignalBlocker quiet(this);
        for (const QJsonValue &spec : m_fixture.value(QLatin1String("orders")).toArray())
            addOrder(spec.toObject());
    }
    Q_EMIT changed(QStringLiteral("order.updated"), QJsonObject{{QStringLiteral("reset"), true}});
}

SimOrder *SimKitchen::findOrder(const QString &orderId)
{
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
    return !order.served && !order.stopAcknowledged;
}

QList<SimOrder> SimKitchen::openOrders() const
{
    QList<SimOrder> result;
    for (const SimOrder &o : m_orders)
        if (isListed(o))
            result.append(o);
    std::stable_sort(result.begin(), result.end(), [](const SimOrder &a, const SimOrder &b) {
        return a.firedAt < b.firedAt;
    });
    return result;
}

void SimKitchen::touch(SimOrder &order, const QString &type)
{
    ++order.version;
    Q_EMIT changed(type, QJsonObject{{QStringLiteral("orderId"), order.id},
                                     {QStringLiteral("version"), order.version},
                                     {QStringLiteral("status"), order.served ? QStringLiteral("SERVED") : order.status}});
}

void SimKitchen::setLineStatus(SimLine &line, const QString &status) const
{
    line.itemStatus = status;
    line.readyQuantity = status == QLatin1String("READY") ? line.quantity : 0;
}

void SimKitchen::deriveStatus(SimOrder &order) const
{
    if (order.status == QLatin1String("CANCELLED"))
        return;
    if (order.allFiredReady()) {
        order.status = QStringLiteral("READY");
        return;
    }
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
    m_removalTimers[orderId] = m_scheduler.startOneShot(std::chrono::milliseconds(delayMs), [this, orderId] {
        const QString id = orderId;
        SimOrder *o = findOrder(id);
        if (!o)
            return;
        // A stop or an unread cancellation keeps the ticket until the kitchen saw it.
        const bool unread = std::any_of(o->cancellations.begin(), o->cancellations.end(),
                                        [](const SimCancellation &c) { return !c.acknowledgedAt; });
        if (isListed(*o) && (o->stop || unread))
            return;
        const bool wasListed = isListed(*o);
        m_orders.removeIf([&](const SimOrder &x) { return x.id == id; });
        if (wasListed)
            Q_EMIT changed(QStringLiteral("order.removed"), QJsonObject{{QStringLiteral("orderId"), id}});
    });
}

void SimKitchen::cancelRemoval(const QString &orderId)
{
    auto it = m_removalTimers.find(orderId);
    if (it != m_removalTimers.end() && it->second)
        it->second->cancel();
}

// ---------------------------------------------------------------- rendering

QJsonObject SimKitchen::lineJson(const SimLine &line, const QStringList &groupIds) const
{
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
        {QStringLiteral("firedAt"), line.firedAt.isValid() ? QJsonValue(simIso(line.firedAt)) : QJsonValue()},
        {QStringLiteral("routing"), inGroups(line, groupIds) ? QStringLiteral("mine") : QStringLiteral("other")},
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

QJsonObject SimKitchen::orderJson(const SimOrder &order, const QStringList &groupIds) const
{
    QJsonArray items;
    for (const SimLine &line : order.items)
        items.append(lineJson(line, groupIds));
    QJsonArray cancellations;
    for (const SimCancellation &c : order.cancellations) {
        const double amount = c.weight ? *c.weight : c.quantity;
        cancellations.append(QJsonObject{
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
            {QStringLiteral("createdAt"), simIso(c.createdAt)},
            {QStringLiteral("acknowledgedAt"), c.acknowledgedAt ? QJsonValue(simIso(*c.acknowledgedAt)) : QJsonValue()},
        });
    }
    const qint64 elapsed = std::max<qint64>(0, order.firedAt.secsTo(m_scheduler.now()));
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
        {QStringLiteral("createdAt"), simIso(order.createdAt)},
        {QStringLiteral("firedAt"), simIso(order.firedAt)},
        {QStringLiteral("items"), items},
        {QStringLiteral("cancellations"), cancellations},
    };
}

QJsonArray SimKitchen::ordersJson() const
{
    QJsonArray result;
    for (const SimOrder &o : openOrders())
        result.append(orderJson(o));
    return result;
}

QJsonObject SimKitchen::productSpec(const QString &productId) const
{
    return m_products.value(productId);
}

// ---------------------------------------------------------------- reads

SimReply SimKitchen::feed(const QStringList &groupIds) const
{
    const QDateTime now = m_scheduler.now();
    QJsonArray orders;
    for (const SimOrder &o : openOrders())
        if (o.hasGroup(groupIds))
            orders.append(orderJson(o, groupIds));
    const QJsonObject targets = m_fixture.value(QLatin1String("targets")).toObject();
    return SimReply::json(QJsonObject{
        {QStringLiteral("serverTime"), simIso(now)},
        {QStringLiteral("window"), QJsonObject{{QStringLiteral("maxAgeHours"), 12},
                                               {QStringLiteral("stopTtlMinutes"), 30},
                                               {QStringLiteral("firedSince"), simIso(now.addSecs(-12 * 3600))},
                                               {QStringLiteral("stopSince"), simIso(now.addSecs(-30 * 60))}}},
        {QStringLiteral("selectedGroupIds"), QJsonArray::fromStringList(groupIds)},
        {QStringLiteral("targets"), targets},
        {QStringLiteral("orders"), orders},
    });
}

SimReply SimKitchen::groups() const
{
    QJsonArray result;
    for (const QJsonValue &g : m_fixture.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = g.toObject();
        result.append(QJsonObject{{QStringLiteral("id"), o.value(QLatin1String("id"))},
                                  {QStringLiteral("name"), o.value(QLatin1String("name"))},
                                  {QStringLiteral("color"), o.value(QLatin1String("color"))}});
    }
    return SimReply::json(result);
}

SimReply SimKitchen::employees() const
{
    QJsonArray result;
    for (const QJsonValue &e : m_fixture.value(QLatin1String("employees")).toArray()) {
        const QJsonObject o = e.toObject();
        // Only the public face of an employee; the PIN material never leaves.
        result.append(QJsonObject{{QStringLiteral("id"), o.value(QLatin1String("id"))},
                                  {QStringLiteral("name"), o.value(QLatin1String("name"))},
                                  {QStringLiteral("role"), o.value(QLatin1String("role"))},
                                  {QStringLiteral("avatar"), o.value(QLatin1String("avatar")).isString()
                                       ? o.value(QLatin1String("avatar")) : QJsonValue()},
                                  {QStringLiteral("isActive"), o.value(QLatin1String("isActive")).toBool(true)}});
    }
    return SimReply::json(result);
}

SimReply SimKitchen::verifyPin(const QJsonValue &body) const
{
    const QJsonObject request = body.toObject();
    if (!body.isObject() || !request.value(QLatin1String("pin")).isString())
        return SimReply::error(400, QStringLiteral("\"pin\" matni kerak"), QStringLiteral("bad_request"));
    const QString pin = request.value(QLatin1String("pin")).toString();
    const QJsonValue wanted = request.value(QLatin1String("employeeId"));
    if (!wanted.isUndefined() && !wanted.isNull() && !wanted.isString())
        return SimReply::error(400, QStringLiteral("\"employeeId\" matn bo'lishi kerak"), QStringLiteral("bad_request"));

    QList<QJsonObject> matches;
    for (const QJsonValue &e : m_fixture.value(QLatin1String("employees")).toArray()) {
        const QJsonObject o = e.toObject();
        if (!o.value(QLatin1String("isActive")).toBool(true))
            continue;
        if (wanted.isString() && o.value(QLatin1String("id")).toString() != wanted.toString())
            continue;
        const QByteArray salted = (o.value(QLatin1String("pinSalt")).toString() + QLatin1Char(':') + pin).toUtf8();
        const QByteArray hash = QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex();
        if (hash == o.value(QLatin1String("pinSha256")).toString().toLatin1())
            matches.append(o);
    }
    if (matches.isEmpty())
        return SimReply::error(401, QStringLiteral("PIN noto'g'ri"), QStringLiteral("pin_invalid"));
    if (matches.size() > 1)
        return SimReply::error(409, QStringLiteral("Bu PIN bir nechta xodimga tegishli: ismingizni tanlang"),
                               QStringLiteral("pin_ambiguous"));
    const QJsonObject e = matches.first();
    return SimReply::json(QJsonObject{
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), e.value(QLatin1String("id"))},
                                             {QStringLiteral("name"), e.value(QLatin1String("name"))},
                                             {QStringLiteral("role"), e.value(QLatin1String("role"))},
                                             {QStringLiteral("avatar"), QJsonValue()},
                                             {QStringLiteral("isActive"), true}}}});
}

SimReply SimKitchen::product(const QString &productId, const QString &baseUrl) const
{
    if (!m_products.contains(productId))
        return SimReply::error(404, QStringLiteral("Mahsulot topilmadi"), QStringLiteral("not_found"));
    const QJsonObject p = m_products.value(productId);
    QJsonValue image;
    if (p.value(QLatin1String("image")).isString())
        image = p.value(QLatin1String("image"));
    else if (p.value(QLatin1String("photo")).toBool())
        image = baseUrl + QStringLiteral("/media/products/") + productId + QStringLiteral(".svg");
    QJsonObject result{
        {QStringLiteral("id"), productId},
        {QStringLiteral("name"), p.value(QLatin1String("name"))},
        {QStringLiteral("description"), p.value(QLatin1String("description")).isString()
             ? p.value(QLatin1String("description")) : QJsonValue()},
        {QStringLiteral("image"), image},
        {QStringLiteral("kdsGroupIds"), QJsonArray{p.value(QLatin1String("groupId"))}},
        {QStringLiteral("recipe"), p.value(QLatin1String("recipe")).isObject() ? p.value(QLatin1String("recipe")) : QJsonValue()},
    };
    return SimReply::json(result);
}

SimReply SimKitchen::productImage(const QString &productId) const
{
    const QJsonObject p = m_products.value(productId);
    if (p.isEmpty() || !p.value(QLatin1String("photo")).toBool())
        return SimReply::error(404, QStringLiteral("Rasm topilmadi"), QStringLiteral("not_found"));
    QString color = QStringLiteral("#38A169");
    for (const QJsonValue &g : m_fixture.value(QLatin1String("groups")).toArray())
        if (g.toObject().value(QLatin1String("id")) == p.value(QLatin1String("groupId")))
            color = g.toObject().value(QLatin1String("color")).toString(color);
    QString name = p.value(QLatin1String("name")).toString().toHtmlEscaped();
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\" viewBox=\"0 0 640 400\">"
        "<rect width=\"640\" height=\"400\" fill=\"#F7FAFC\"/>"
        "<circle cx=\"320\" cy=\"180\" r=\"130\" fill=\"#FFFFFF\" stroke=\"%1\" stroke-width=\"14\"/>"
        "<circle cx=\"320\" cy=\"180\" r=\"86\" fill=\"%1\" fill-opacity=\"0.35\"/>"
        "<text x=\"320\" y=\"370\" font-family=\"DejaVu Sans\" font-size=\"34\" text-anchor=\"middle\" fill=\"#2D3748\">%2</text>"
        "</svg>").arg(color, name);
    SimReply reply;
    reply.raw = svg.toUtf8();
    reply.contentType = "image/svg+xml";
    return reply;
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
    int move = it->quantity;
    if (!q.isUndefined() && !q.isNull()) {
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
        it->quantity -= move;
        it->orderedQuantity = std::max(it->quantity, it->orderedQuantity - move);
        setLineStatus(*it, it->itemStatus);
        const qsizetype index = std::distance(o->items.begin(), it);
        o->items.insert(index + 1, part);
        changedLine = part;
        didChange = true;
    } else {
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
        {QStringLiteral("item"), lineJson(changedLine)},
        {QStringLiteral("order"), QJsonObject{{QStringLiteral("status"), o->status},
                                              {QStringLiteral("frozen"), o->frozen},
                                              {QStringLiteral("stop"), o->stop},
                                              {QStringLiteral("allFiredReady"), o->allFiredReady()},
                                              {QStringLiteral("version"), o->version}}},
    });
}

std::optional<SimReply> SimKitchen::applyTarget(SimOrder &order, const QStringList &groupIds, const QString &target)
{
    const QString t = target.toLower();
    static const QStringList known = {QStringLiteral("confirmed"), QStringLiteral("preparing"),
                                      QStringLiteral("ready"), QStringLiteral("cancelled"), QStringLiteral("served")};
    if (!known.contains(t))
        return SimReply::error(400, QStringLiteral("Noma'lum targetStatus: ") + target, QStringLiteral("bad_status"));
    if (order.cancelledByPos)
        return SimReply::error(409, QStringLiteral("Buyurtma kassada bekor qilingan"), QStringLiteral("order_cancelled"));
    const bool wasClosed = order.served || order.status == QLatin1String("CANCELLED");
    if (t != QLatin1String("cancelled") && t != QLatin1String("served") && wasClosed) {
        // Recalling brings a served or cancelled ticket back to the kitchen.
        order.served = false;
        order.status = QStringLiteral("IN_PROGRESS");
        cancelRemoval(order.id);
    }
    if (t == QLatin1String("confirmed")) {
        for (SimLine &l : order.items)
            if (inGroups(l, groupIds))
                setLineStatus(l, QStringLiteral("PENDING"));
        order.status = QStringLiteral("NEW");
        deriveStatus(order);
    } else if (t == QLatin1String("preparing")) {
        for (SimLine &l : order.items)
            if (inGroups(l, groupIds) && l.itemStatus == QLatin1String("READY"))
                setLineStatus(l, QStringLiteral("COOKING"));
        order.status = QStringLiteral("IN_PROGRESS");
        deriveStatus(order);
    } else if (t == QLatin1String("ready")) {
        for (SimLine &l : order.items)
            if (inGroups(l, groupIds) && l.quantity > 0)
                setLineStatus(l, QStringLiteral("READY"));
        deriveStatus(order);
    } else if (t == QLatin1String("cancelled")) {
        order.status = QStringLiteral("CANCELLED");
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
    QJsonArray results;
    for (const QJsonValue &id : ids.toArray()) {
        const QString orderId = id.toVariant().toString();
        SimOrder *o = findOrder(orderId);
        std::optional<SimReply> failure;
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
            if (inGroups(l, groupIds) && l.quantity > 0)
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
    if (o->stop) {
        o->stop = false;
        if (o->status == QLatin1String("CANCELLED")) {
            scheduleRemoval(o->id, kCancelledListedMs);
            touch(*o);
        } else {
            // The POS stopped it and the kitchen saw that: it leaves the
            // kitchen's feed at once and does not come back.
            o->stopAcknowledged = true;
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
    if (!body.isObject() && !body.isNull() && !body.isUndefined())
        return SimReply::error(400, QStringLiteral("JSON obyekt kerak"), QStringLiteral("bad_request"));
    const QJsonValue employee = body.toObject().value(QLatin1String("employeeId"));
    if (!employee.isUndefined() && !employee.isNull() && !employee.isString())
        return SimReply::error(400, QStringLiteral("\"employeeId\" matn bo'lishi kerak"), QStringLiteral("bad_request"));
    for (SimOrder &o : m_orders) {
        for (SimCancellation &c : o.cancellations) {
            if (c.id != cancellationId)
                continue;
            if (!c.acknowledgedAt) {
                c.acknowledgedAt = m_scheduler.now();
                const bool unread = std::any_of(o.cancellations.begin(), o.cancellations.end(),
                                                [](const SimCancellation &x) { return !x.acknowledgedAt; });
                if (o.status == QLatin1String("CANCELLED") && !o.stop && !unread)
                    scheduleRemoval(o.id, kCancelledListedMs);
                touch(o);
            }
            return SimReply::json(QJsonObject{{QStringLiteral("id"), c.id},
                                              {QStringLiteral("orderId"), o.id},
                                              {QStringLiteral("acknowledgedAt"), simIso(*c.acknowledgedAt)}});
        }
    }
    return SimReply::error(404, QStringLiteral("Bekor qilish topilmadi"), QStringLiteral("not_found"));
}

// ---------------------------------------------------------------- POS side

std::optional<SimLine> SimKitchen::makeLine(const QJsonObject &spec, const QString &comboName,
                                            const QString &comboInstanceId, QString *error)
{
    const QString productId = spec.value(QLatin1String("productId")).toString();
    if (!m_products.contains(productId)) {
        *error = QStringLiteral("unknown productId \"%1\"").arg(productId);
        return std::nullopt;
    }
    const QJsonObject p = m_products.value(productId);
    SimLine line;
    line.id = nextId("ln");
    line.productId = productId;
    line.productName = p.value(QLatin1String("name")).toString();
    line.unit = p.value(QLatin1String("unit")).toString() == QLatin1String("kg") ? QStringLiteral("kg") : QStringLiteral("pcs");
    line.groupIds = QStringList{p.value(QLatin1String("groupId")).toString()};
    line.firedAt = m_scheduler.now();
    line.notes = spec.value(QLatin1String("notes")).toString();
    line.takeaway = spec.value(QLatin1String("takeaway")).toBool();
    line.comboName = comboName;
    line.comboInstanceId = comboInstanceId;
    const bool fire = spec.value(QLatin1String("fire")).toBool(true);
    if (line.unit == QLatin1String("kg")) {
        const QJsonArray range = p.value(QLatin1String("weightRange")).toArray();
        const double fallback = range.size() == 2 ? (range.at(0).toDouble() + range.at(1).toDouble()) / 2 : 0.5;
        const double weight = spec.value(QLatin1String("weight")).toDouble(fallback);
        if (weight <= 0) {
            *error = QStringLiteral("\"weight\" must be above 0");
            return std::nullopt;
        }
        line.orderedQuantity = 1;
        line.quantity = fire ? 1 : 0;
        line.firedWeight = std::round(weight * 1000) / 1000;
    } else {
        const int quantity = spec.value(QLatin1String("quantity")).toInt(1);
        if (quantity < 1) {
            *error = QStringLiteral("\"quantity\" must be at least 1");
            return std::nullopt;
        }
        line.quantity = fire ? quantity : 0;
        line.orderedQuantity = std::max(quantity, spec.value(QLatin1String("orderedQuantity")).toInt(quantity));
    }
    const QString variantId = spec.value(QLatin1String("variantId")).toString();
    if (!variantId.isEmpty()) {
        for (const QJsonValue &v : p.value(QLatin1String("variants")).toArray())
            if (v.toObject().value(QLatin1String("id")).toString() == variantId)
                line.variantName = v.toObject().value(QLatin1String("name")).toString();
        if (line.variantName.isEmpty()) {
            *error = QStringLiteral("unknown variantId \"%1\"").arg(variantId);
            return std::nullopt;
        }
        line.variantId = variantId;
    }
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

SimReply SimKitchen::addOrder(const QJsonObject &spec)
{
    SimOrder o;
    o.orderType = spec.value(QLatin1String("orderType")).toString(QStringLiteral("DINE_IN")).toUpper();
    o.source = spec.value(QLatin1String("source")).toString(QStringLiteral("OWN")).toUpper();
    if (!kOrderTypes.contains(o.orderType))
        return SimReply::error(400, QStringLiteral("unknown orderType"), QStringLiteral("bad_request"));
    if (!kSources.contains(o.source))
        return SimReply::error(400, QStringLiteral("unknown source"), QStringLiteral("bad_request"));
    const QJsonArray items = spec.value(QLatin1String("items")).toArray();
    if (items.isEmpty())
        return SimReply::error(400, QStringLiteral("an order needs \"items\""), QStringLiteral("bad_request"));

    const double ageMinutes = spec.value(QLatin1String("ageMinutes")).toDouble(0);
    if (!(ageMinutes >= 0 && ageMinutes <= kMaxAgeMinutes))
        return SimReply::error(400, QStringLiteral("\"ageMinutes\" must be from 0 to %1").arg(kMaxAgeMinutes),
                               QStringLiteral("bad_request"));
    const QDateTime now = m_scheduler.now();
    const qint64 ageMs = qint64(ageMinutes * 60'000);
    o.createdAt = now.addMSecs(-ageMs);
    o.firedAt = o.createdAt;
    for (const QJsonValue &v : items) {
        const QJsonObject itemSpec = v.toObject();
        QString error;
        const QString comboId = itemSpec.value(QLatin1String("comboId")).toString();
        if (!comboId.isEmpty()) {
            if (!m_combos.contains(comboId))
                return SimReply::error(400, QStringLiteral("unknown comboId \"%1\"").arg(comboId), QStringLiteral("bad_request"));
            const QJsonObject combo = m_combos.value(comboId);
            const QString instance = nextId("combo");
            for (const QJsonValue &pid : combo.value(QLatin1String("products")).toArray()) {
                QJsonObject part{{QStringLiteral("productId"), pid},
                                 {QStringLiteral("quantity"), itemSpec.value(QLatin1String("quantity")).toInt(1)}};
                auto line = makeLine(part, combo.value(QLatin1String("name")).toString(), instance, &error);
                if (!line)
                    return SimReply::error(400, error, QStringLiteral("bad_request"));
                line->firedAt = o.firedAt;
                o.items.append(*line);
            }
            continue;
        }
        auto line = makeLine(itemSpec, {}, {}, &error);
        if (!line)
            return SimReply::error(400, error, QStringLiteral("bad_request"));
        line->firedAt = o.firedAt;
        o.items.append(*line);
    }
    o.id = nextId("ord");
    o.orderNumber = m_nextNumber++;
    o.label = spec.value(QLatin1String("label")).toString();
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
    if (o.orderType != QLatin1String("DINE_IN"))
        for (SimLine &l : o.items)
            l.takeaway = true;
    m_orders.append(o);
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
    QString error;
    QList<SimLine> lines;
    const QString comboId = spec.value(QLatin1String("comboId")).toString();
    if (!comboId.isEmpty()) {
        if (!m_combos.contains(comboId))
            return SimReply::error(400, QStringLiteral("unknown comboId"), QStringLiteral("bad_request"));
        const QJsonObject combo = m_combos.value(comboId);
        const QString instance = nextId("combo");
        for (const QJsonValue &pid : combo.value(QLatin1String("products")).toArray()) {
            auto line = makeLine(QJsonObject{{QStringLiteral("productId"), pid}}, combo.value(QLatin1String("name")).toString(),
                                 instance, &error);
            if (!line)
                return SimReply::error(400, error, QStringLiteral("bad_request"));
            lines.append(*line);
        }
    } else {
        auto line = makeLine(spec, {}, {}, &error);
        if (!line)
            return SimReply::error(400, error, QStringLiteral("bad_request"));
        lines.append(*line);
    }
    for (SimLine &l : lines) {
        // A late addition is fired now, after the order itself.
        if (o->orderType != QLatin1String("DINE_IN"))
            l.takeaway = true;
        o->items.append(l);
    }
    deriveStatus(*o);
    touch(*o);
    QJsonArray added;
    for (const SimLine &l : lines)
        added.append(lineJson(l));
    return SimReply::json(QJsonObject{{QStringLiteral("order"), orderJson(*o)}, {QStringLiteral("items"), added}}, 201);
}

SimReply SimKitchen::stopOrder(const QString &orderId, const QString &reason)
{
    SimOrder *o = findOrder(orderId);
    if (!o || !isListed(*o))
        return SimReply::error(404, orderNotFound(), QStringLiteral("not_found"));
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
        for (const SimLine &l : o->items)
            if (l.quantity > 0)
                created.append(record(l, l.quantity));
        o->status = QStringLiteral("CANCELLED");
        o->cancelledByPos = true;
        o->stop = true;
        o->stopReason = reason.isEmpty() ? QStringLiteral("Buyurtma bekor qilindi") : reason;
    } else {
        auto it = std::find_if(o->items.begin(), o->items.end(), [&](const SimLine &l) { return l.id == itemId; });
        if (it == o->items.end())
            return SimReply::error(404, QStringLiteral("Taom qatori topilmadi"), QStringLiteral("not_found"));
        const bool whole = quantity <= 0 || quantity >= it->orderedQuantity || it->unit == QLatin1String("kg");
        const int pieces = whole ? std::max(it->quantity, 1) : quantity;
        created.append(record(*it, it->unit == QLatin1String("kg") ? 1 : pieces));
        if (whole) {
            o->items.erase(it);
        } else {
            it->orderedQuantity -= quantity;
            it->quantity = std::min(it->quantity, it->orderedQuantity);
            setLineStatus(*it, it->itemStatus);
        }
        if (o->items.isEmpty()) {
            o->status = QStringLiteral("CANCELLED");
            o->cancelledByPos = true;
        }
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
    if (o->paid != paid) {
        o->paid = paid;
        touch(*o);
    }
    return SimReply::json(orderJson(*o));
}
