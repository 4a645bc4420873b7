#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records of an open order as the simulated POS keeps them: the order,
// its lines and the cancellations the kitchen has to see.

struct SimLine {
    QString id;
    QString productId;
    QString productName;
    int quantity = 0;         // fired pieces
    int orderedQuantity = 0;
    int readyQuantity = 0;
    QString itemStatus = QStringLiteral("PENDING");
    QString unit = QStringLiteral("pcs");
    std::optional<double> firedWeight;
    QDateTime firedAt;
    QStringList groupIds;
    bool takeaway = false;
    QString notes;
    QString comboName;
    QString comboInstanceId;
    QString variantId;
    QString variantName;
    QJsonArray modifiers;

    // Routed to one of these stations; every line is when none are given.
    bool inGroups(const QStringList &groups) const;
};

struct SimCancellation {
    QString id;
    QString orderId;
    QString itemId;
    QString productId;
    QString productName;
    QString variantName;
    int quantity = 0;
    std::optional<double> weight;
    QString unit = QStringLiteral("pcs");
    QString note;
    QString reason;
    QDateTime createdAt;
    std::optional<QDateTime> acknowledgedAt;
    QStringList groupIds; // kept to route the cancellation to its stations
};

struct SimOrder {
    QString id;
    int orderNumber = 0;
    QString label;
    QString orderType = QStringLiteral("DINE_IN");
    QString source = QStringLiteral("OWN");
    QString status = QStringLiteral("NEW");
    QString tableId;
    std::optional<int> tableNumber;
    QString placeName;
    QString waiterName;
    QString customerName;
    std::optional<int> guestCount;
    QString notes;
    bool frozen = false;
    bool paid = false;
    bool stop = false;
    QString stopReason;
    bool served = false;
    bool stopAcknowledged = false; // a stopped order the kitchen let go: out of the kitchen for good
    bool cancelledByPos = false; // the kitchen cannot bring it back
    int version = 1;
    QDateTime createdAt;
    QDateTime firedAt;
    QList<SimLine> items;
    QList<SimCancellation> cancellations;

    bool allFiredReady() const;
    bool hasGroup(const QStringList &groups) const;
    bool hasUnreadCancellation() const;
};
