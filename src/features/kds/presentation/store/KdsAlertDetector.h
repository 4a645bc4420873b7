#pragma once

#include "core/sound/AlertSound.h"
#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <bitset>
#include <chrono>

// Which alert sounds are due, one bit per AlertSound.
using KdsAlertSet = std::bitset<kAllAlertSounds.size()>;

// Tells from one loaded board to the next what the kitchen should hear: a
// ticket of this station seen for the first time, a ticket stopped or
// cancelled, a new cancellation, a ticket past its target. The first board
// only sets what counts as seen, and what was seen stays seen for the
// session, so a reconnect or a ticket that comes back is no news. Tickets
// without a line of this station are never news.
class KdsAlertDetector {
public:
    KdsAlertSet feed(const QList<OrderEntity> &orders, const QDateTime &now, std::chrono::microseconds clockSkew,
                     const KdsTargetsDto &targets);

private:
    bool m_primed = false;
    QSet<QString> m_seenOrders;
    QSet<QString> m_stopped;
    QSet<QString> m_seenCancellations;
    QSet<QString> m_overdue;
};
