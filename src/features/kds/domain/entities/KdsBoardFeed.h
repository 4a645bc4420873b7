#pragma once

#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QList>

#include <chrono>

// One mapped answer of the active-orders feed.
struct KdsBoardFeed {
    QDateTime serverTime;
    // Server clock minus ours at mapping time; positive when the server is ahead.
    std::chrono::microseconds clockSkew{0};
    KdsTargetsDto targets;
    QList<OrderEntity> orders;

    bool operator==(const KdsBoardFeed &) const = default;
};
