#pragma once

#include "SimOrder.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// How the simulated POS writes its orders on the wire. A line's "routing" is
// "mine" when it goes to one of the asking screen's stations (groupIds; every
// line when none are given), else "other".
class SimOrderJson {
public:
    // now gives the order's "elapsedSeconds".
    static QJsonObject order(const SimOrder &order, const QDateTime &now, const QStringList &groupIds = {});
    static QJsonObject line(const SimLine &line, const QStringList &groupIds = {});
    static QJsonObject cancellation(const SimCancellation &cancellation);
    // A time as the POS writes it: UTC, ISO 8601 with milliseconds.
    static QString time(const QDateTime &time);
};
