#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QList>
#include <QString>
#include <QStringList>

// One dish still to make over the tickets of the board, the kitchen's
// "all day" count. Waiting and cooking are kept apart; a weighed dish is
// summed in kilograms, a counted one in pieces.
struct KdsAllDayRow {
    // The dish and its unit: the row's identity across refreshes.
    QString key;
    // The dish name, with its variant as the line carries it.
    QString productName;
    QString unit; // "kg" or "pcs"
    double waiting = 0;
    double cooking = 0;
    // Tickets that hold the dish still to make, in board order.
    QStringList orderIds;

    double total() const { return waiting + cooking; }
    bool operator==(const KdsAllDayRow &) const = default;
};

// Rows for the given tickets, the largest count first (ties by name, then
// unit). Left out: ready lines, lines of other stations, and tickets that are
// stopped or cancelled (nothing of them is to be made). Dishes of a set menu
// count as themselves; pieces already ready on a line are not counted.
QList<KdsAllDayRow> kdsAllDayCounts(const QList<OrderEntity> &orders);

// A row's amount in its unit: "12", "1.25 kg".
QString kdsAllDayAmount(const QString &unit, double amount);
