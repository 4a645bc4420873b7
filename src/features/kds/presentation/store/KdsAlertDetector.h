#pragma once

#include "core/sound/AlertSound.h"
#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <bitset>
#include <chrono>

// Which alert sounds are due, one bit per AlertSound.
using KdsAlertSet = std::bitset<kAllAlertSounds.size()>;

// Tells from one loaded board to the next what the kitchen should hear: a
// ticket of this station seen for the first time, a ticket stopped or
// cancelled, a new cancellation, a ticket past its target. The first board
// only sets what counts as seen, and what was seen stays seen while it is on
// the board and for a day after its last feed, so a reconnect or a ticket that
// comes back is no news; one away for longer is forgotten, and news again if
// it returns, so a screen signed in for weeks remembers only about a day's
// tickets. Tickets without a line of this station are never news.
class KdsAlertDetector {
public:
    static constexpr std::chrono::hours kForgetAfter{24};

    // now: the local time of this feed; absence is measured on it.
    KdsAlertSet feed(const QList<OrderEntity> &orders, const QDateTime &now, std::chrono::microseconds clockSkew,
                     const KdsTargetsDto &targets);
    qsizetype rememberedTicketCount() const { return m_tickets.size(); }

private:
    struct Seen {
        qint64 lastFeedMs = 0; // since the epoch: compared without a time zone
        bool stopped = false;
        bool overdue = false;
        QSet<QString> cancellations;
    };
    void forgetAbsent(qint64 nowMs);

    bool m_primed = false;
    QHash<QString, Seen> m_tickets;
};
