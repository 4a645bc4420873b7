#pragma once

#include "features/history/domain/KdsHistoryRecords.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turns the boards the store publishes, one after another, into the events
// of the history: what appeared, which lines of this screen moved, which
// tickets became ready or left. Only this screen's lines count. A status
// met at first sight has no time and gives no event (a display started
// again keeps what it recorded before).
class KdsTicketTracker {
public:
    static constexpr int kRememberLeft = 500;

    struct Context {
        qint64 now = 0; // server clock
        KdsTargetsDto targets{};
        // The stations this screen shows; a line's stations are narrowed to them.
        QStringList stations{};
        // The board was put back after a refused action: what reverses now is
        // no cook's step back.
        bool rollback = false;
    };

    QList<KdsHistoryEvent> observe(const QList<OrderEntity> &orders, const Context &context);

    // The fire time a ticket on the board, or one that left it lately, is known by.
    std::optional<qint64> firedAtOf(const QString &orderId) const;
    bool isOnBoard(const QString &orderId) const { return m_board.contains(orderId); }

    // The stations of this screen a line is for.
    static QStringList lineStations(const OrderItemEntity &line, const QStringList &stations);

private:
    struct Tracked {
        qint64 firedAt = 0;
        QHash<QString, KitchenItemStatus> lines;
        QStringList stations;
        bool complete = false;
        bool stopped = false;
        bool cancelled = false;
    };

    static QStringList ticketStations(const OrderEntity &order, const QStringList &stations);
    void rememberLeft(const QString &orderId, qint64 firedAt);

    QHash<QString, Tracked> m_board;
    QHash<QString, qint64> m_left;
    QList<QString> m_leftOrder;
};
