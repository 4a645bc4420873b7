#pragma once

#include "SimReply.h"

#include <QJsonValue>
#include <QStringList>

class PosSimulator;
class SimFaults;

// The admin requests under /sim/ (the path after it in segments): what the
// POS side does to the kitchen, the change notes, reset, the generator and
// the faults. The HTTP front has checked the admin token already.
class SimAdminRoutes {
public:
    SimAdminRoutes(PosSimulator &simulator, SimFaults &faults);

    SimReply route(const QString &method, const QStringList &segments, const QJsonValue &body);

private:
    SimReply orders(const QString &method, const QStringList &segments, const QJsonValue &body);
    SimReply changes(const QString &method) const;
    SimReply generator(const QString &method, const QStringList &segments, const QJsonValue &body);
    SimReply faults(const QString &method, const QStringList &segments, const QJsonValue &body);

    PosSimulator &m_simulator;
    SimFaults &m_faults;
};
