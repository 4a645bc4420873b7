#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QList>
#include <QString>
#include <QStringList>

// The expediter's view of a ticket: which station each line belongs to, how
// far each station is, and whether the whole ticket is ready to go.

// Every line this display follows is ready (and there is at least one).
bool kdsExpoAllReady(const OrderEntity &order);

// The board's order with the all-ready tickets moved to the front; each part
// keeps its order.
QList<OrderEntity> kdsExpoOrder(const QList<OrderEntity> &orders);

// The station a line is shown under: its first station among the chosen
// ones, else its first station, else none ("").
QString kdsExpoLineStation(const OrderItemEntity &line, const QStringList &chosen);

struct KdsStationProgress {
    QString stationId;
    int ready = 0;
    int total = 0;
    bool done() const { return ready == total; }
    bool operator==(const KdsStationProgress &) const = default;
};

// One entry per station with lines on the ticket: the chosen stations in
// their order, then any other in the order they first appear.
QList<KdsStationProgress> kdsExpoProgress(const OrderEntity &order, const QStringList &chosen);
