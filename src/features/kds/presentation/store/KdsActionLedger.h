#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QHash>
#include <QList>
#include <QString>

// Which tickets this screen's own actions touched, and when, on a counter that
// moves at every action's start and end. A feed answer to a request sent at
// mark m knows nothing of an action that was in flight or ended after m: for
// those tickets the board keeps what it shows, so an older answer never puts
// back, even for a frame, what the cook just changed.
class KdsActionLedger {
public:
    // The counter now; a feed request remembers it when it is sent.
    quint64 mark() const { return m_mark; }
    void begin(const QString &orderId);
    void end(const QString &orderId);
    bool isEmpty() const { return m_tickets.isEmpty(); }

    // The answer's tickets, with those the answer cannot know about as shown
    // now (kept, or kept away when shown without them). Forgets every ticket
    // whose actions all ended before sentMark: this answer already saw them.
    QList<OrderEntity> guard(const QList<OrderEntity> &answered, const QList<OrderEntity> &shown, quint64 sentMark);
    void clear() { m_tickets.clear(); }

private:
    struct Ticket {
        int inFlight = 0;
        quint64 lastMark = 0;
    };
    bool isAhead(const Ticket &ticket, quint64 sentMark) const
    {
        return ticket.inFlight > 0 || ticket.lastMark > sentMark;
    }

    QHash<QString, Ticket> m_tickets;
    quint64 m_mark = 0;
};
