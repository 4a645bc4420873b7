/*
 * Turns an admin request, already split into path segments and a parsed body, into calls on the
 * simulator, its kitchen and its faults, and returns the answer to send. The first segment picks a
 * handler, which checks method, path and the shape of any body it uses before it acts. Order
 * actions pass on the kitchen's own reply; the others answer with a plain ok or with the current
 * state. Work that breaks connections is queued on the event loop instead of running inside the
 * request.
 */
#include "SimAdminRoutes.h"

#include "PosSimulator.h"
#include "SimBodyCheck.h"
#include "SimFaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>

namespace {

SimReply ok()
{
    return SimReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

} // namespace

SimAdminRoutes::SimAdminRoutes(PosSimulator &simulator, SimFaults &faults)
    : m_simulator(simulator), m_faults(faults)
{
}

SimReply SimAdminRoutes::route(const QString &method, const QStringList &s, const QJsonValue &body)
{
    // value() gives an empty string when there are no segments, so a bare /sim/ matches nothing
    // below and ends in 404.
    const QString head = s.value(0);
    if (head == QLatin1String("orders"))
        return orders(method, s, body);
    if (head == QLatin1String("changes") && s.size() == 1)
        return changes(method);
    if (head == QLatin1String("reset") && s.size() == 1) {
        if (method != QLatin1String("POST"))
            return SimReply::methodNotAllowed();
        m_simulator.reset();
        return ok();
    }
    if (head == QLatin1String("generator") && s.size() <= 2)
        return generator(method, s, body);
    if (head == QLatin1String("faults"))
        return faults(method, s, body);
    return SimReply::notFound();
}

SimReply SimAdminRoutes::orders(const QString &method, const QStringList &s, const QJsonValue &body)
{
    SimKitchen &kitchen = m_simulator.kitchen();
    const bool post = method == QLatin1String("POST");
    // toObject() yields an empty object for a missing or wrongly shaped body, so this is harmless
    // here; the checks below decide whether such a body is accepted.
    const QJsonObject b = body.toObject();
    if (s.size() == 1) {
        if (method == QLatin1String("GET"))
            return SimReply::json(kitchen.ordersJson());
        if (!post)
            return SimReply::methodNotAllowed();
        if (auto problem = SimBodyCheck::object(body, true))
            return *problem;
        return kitchen.addOrder(b);
    }
    if (s.size() == 3 && post) {
        // Only a new line needs a body; the rest take optional details.
        if (auto problem = SimBodyCheck::object(body, s.at(2) == QLatin1String("items")))
            return *problem;
        const QString id = s.at(1);
        const QString action = s.at(2);
        const QString reason = b.value(QLatin1String("reason")).toString();
        if (action == QLatin1String("items"))
            return kitchen.addLine(id, b);
        if (action == QLatin1String("stop"))
            return kitchen.stopOrder(id, reason);
        // Without a body this passes an empty itemId and quantity 0. A quantity that is not a
        // whole number, such as 1.5 or "2", also becomes 0.
        if (action == QLatin1String("cancel"))
            return kitchen.cancel(id, b.value(QLatin1String("itemId")).toString(),
                                  b.value(QLatin1String("quantity")).toInt(0), reason);
        // An absent or non-boolean "frozen" counts as true: a POST without a body freezes the
        // order, and only {"frozen": false} undoes it. "paid" below works the same way.
        if (action == QLatin1String("freeze"))
            return kitchen.setFrozen(id, b.value(QLatin1String("frozen")).toBool(true));
        if (action == QLatin1String("pay"))
            return kitchen.setPaid(id, b.value(QLatin1String("paid")).toBool(true));
    }
    // Three segments get here with a method other than POST or with an unknown action, and both
    // are answered 405.
    return s.size() == 3 ? SimReply::methodNotAllowed() : SimReply::notFound();
}

SimReply SimAdminRoutes::changes(const QString &method) const
{
    if (method != QLatin1String("GET"))
        return SimReply::methodNotAllowed();
    QJsonArray notes;
    // The nanoseconds go out as a string because a reader that keeps JSON numbers as doubles is
    // exact only up to 2^53, which is about 104 days of uptime.
    for (const PosSimulator::ChangeNote &note : m_simulator.changeNotes())
        notes.append(QJsonObject{{QStringLiteral("type"), note.type},
                                 {QStringLiteral("orderId"), note.orderId},
                                 {QStringLiteral("version"), note.version},
                                 {QStringLiteral("monotonicNs"), QString::number(note.monotonicNs)}});
    return SimReply::json(notes);
}

SimReply SimAdminRoutes::generator(const QString &method, const QStringList &s, const QJsonValue &body)
{
    if (method != QLatin1String("POST"))
        return SimReply::methodNotAllowed();
    // Handled before the body checks, so a tick ignores whatever body comes with it.
    if (s.value(1) == QLatin1String("tick")) {
        m_simulator.generateOnce();
        return ok();
    }
    if (s.size() == 2)
        return SimReply::notFound();
    if (auto problem = SimBodyCheck::object(body, false))
        return *problem;
    const QJsonObject b = body.toObject();
    // Both fields are checked before setGenerator() runs, so a bad rushRate cannot leave the
    // generator half changed: {"enabled": false, "rushRate": -1} is a 400 and switches nothing.
    if (auto problem = SimBodyCheck::field(b, QStringLiteral("enabled"), SimBodyCheck::Kind::Flag))
        return *problem;
    if (auto problem = SimBodyCheck::field(b, QStringLiteral("rushRate"), SimBodyCheck::Kind::Count, 100'000))
        return *problem;
    // Missing fields take defaults, so an empty POST turns the generator on with rate 0, the calm
    // default pace.
    m_simulator.setGenerator(b.value(QLatin1String("enabled")).toBool(true), b.value(QLatin1String("rushRate")).toDouble(0));
    return ok();
}

SimReply SimAdminRoutes::faults(const QString &method, const QStringList &s, const QJsonValue &body)
{
    const bool post = method == QLatin1String("POST");
    if (s.size() == 1) {
        if (method == QLatin1String("GET"))
            return SimReply::json(m_faults.json());
        if (!post)
            return SimReply::methodNotAllowed();
        if (auto problem = SimBodyCheck::object(body, true))
            return *problem;
        // A problem reported by the faults becomes the answer; otherwise the caller gets the fault
        // state as it stands after the change.
        if (auto problem = m_faults.apply(body.toObject()))
            return *problem;
        return SimReply::json(m_faults.json());
    }
    if (s.size() == 2 && post) {
        if (s.at(1) == QLatin1String("close-websockets")) {
            // After this answer is on its way.
            QMetaObject::invokeMethod(&m_simulator, &PosSimulator::closeAllWebSockets, Qt::QueuedConnection);
            return ok();
        }
        if (s.at(1) == QLatin1String("refuse")) {
            if (auto problem = SimBodyCheck::object(body, true))
                return *problem;
            // toInt(0) gives 0 for a missing, non-numeric or fractional value, so "5" and 2.5 are
            // refused along with 0 and -1.
            const int seconds = body.toObject().value(QLatin1String("seconds")).toInt(0);
            if (seconds <= 0)
                return SimReply::error(400, QStringLiteral("\"seconds\" must be above 0"), QStringLiteral("bad_request"));
            // The queued call runs after this function has returned, so it captures the pointer
            // and the seconds by value. With the simulator as its context, Qt drops the call if
            // the simulator is destroyed first.
            PosSimulator *simulator = &m_simulator;
            QMetaObject::invokeMethod(simulator, [simulator, seconds] { simulator->refuseConnections(seconds); },
                                      Qt::QueuedConnection);
            return ok();
        }
        if (s.at(1) == QLatin1String("clear")) {
            m_simulator.clearFaults();
            return SimReply::json(m_faults.json());
        }
    }
    return SimReply::notFound();
}
