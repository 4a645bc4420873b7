#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How the lines of tickets are arranged and marked on the kitchen screens.

// One block of a ticket card: a single ordinary line, or the lines of one
// combo instance drawn together.
struct KdsCardBlock {
    std::optional<QString> comboInstanceId;
    std::optional<QString> comboName;
    QList<OrderItemEntity> items; // never empty, in the order the lines came in

    bool operator==(const KdsCardBlock &) const = default;
};

// One row of the line feed.
struct KdsLineRow {
    OrderItemEntity item;
    QString orderId;
    int orderNumber = 0;
    QDateTime orderFiredAt;
    OrderType orderType = OrderType::dineIn;
    bool isLateAddition = false;
    std::optional<QString> place;
    std::optional<QString> orderNote;

    // Identifies the row across rebuilds.
    QString key() const { return orderId + QLatin1Char('/') + item.id; }

    bool operator==(const KdsLineRow &) const = default;
};

// Lines fired after the ticket's first batch. Always computed over all of a
// ticket's lines, also where only some are shown.
QSet<QString> kdsLateAdditionIds(const QList<OrderItemEntity> &lines);

// The "added" tag goes away once the line is ready.
bool kdsShowsAddedTag(const OrderItemEntity &line, bool isLateAddition);

// Late additions this station still has to cook among the given lines.
int kdsPendingAdditionCount(const QList<OrderItemEntity> &lines, const QSet<QString> &lateAdditionIds);

// Blocks in the order they were opened; later lines of a combo instance are
// drawn up to where its first line stood.
QList<KdsCardBlock> kdsGroupComboLines(const QList<OrderItemEntity> &lines);

// The ticket's place as a header shows it: place name, else table, else none.
std::optional<QString> kdsPlaceOf(const OrderEntity &order);

// Every line of every ticket, by effective fire instant, ticket number, line
// id and ticket id: a total order, so the result does not depend on the
// order the tickets came in.
QList<KdsLineRow> buildKdsLineFeed(const QList<OrderEntity> &orders);

// Instants by their place on the time line; an invalid one sorts first.
int kdsCompareInstants(const QDateTime &a, const QDateTime &b);

// Comparators of the line orders inside a ticket: negative, zero or positive.
// Names compare by UTF-16 code units, no language-aware collation.
int kdsCompareLinesByFiredAt(const OrderItemEntity &a, const OrderItemEntity &b);
int kdsCompareLinesByName(const OrderItemEntity &a, const OrderItemEntity &b);
int kdsCompareLinesByStatus(const OrderItemEntity &a, const OrderItemEntity &b);
