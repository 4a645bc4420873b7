#pragma once

#include "SimOrder.h"
#include "SimReply.h"

#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

class Scheduler;
class SimFixture;

// What the POS rings up, read from a spec (an admin request, the generator,
// the fixture's opening orders) and checked against the menu: a new order, or
// the lines added to an open one. A spec the menu does not allow is refused
// with a 400 and builds nothing.
class SimOrderBuilder {
public:
    // The oldest an order added by hand may claim to be: a week.
    static constexpr int kMaxAgeMinutes = 7 * 24 * 60;

    // Hands out the ids of new lines and set menus ("ln-7", "combo-8") from the
    // kitchen's one sequence.
    using IdSource = std::function<QString(const char *prefix)>;

    SimOrderBuilder(const SimFixture &fixture, const Scheduler &scheduler, IdSource nextId);

    // A new order, still without its id and number.
    std::optional<SimOrder> order(const QJsonObject &spec, SimReply *refusal) const;
    // A late addition: one product, or every part of a set menu.
    std::optional<QList<SimLine>> lines(const QJsonObject &spec, SimReply *refusal) const;

private:
    std::optional<SimLine> line(const QJsonObject &spec, const QString &comboName, const QString &comboInstanceId,
                                QString *error) const;

    const SimFixture &m_fixture;
    const Scheduler &m_scheduler;
    IdSource m_nextId;
};
