#pragma once

#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// The published board: the active tickets of this display's stations and the
// health of the link that keeps them fresh. Replaced whole on every change.
struct KdsState {
    static constexpr std::chrono::milliseconds kStaleAfter{20'000};

    QList<OrderEntity> orders;
    std::optional<QDateTime> serverTime;
    std::chrono::microseconds clockSkew{0};
    KdsTargetsDto targets;
    // Lines with a status change in flight.
    QSet<QString> busyItemIds;
    bool isLoading = true;
    // The latest failure to tell the cook; the board shows it once and clears it.
    std::optional<QString> errorMessage;
    std::optional<QDateTime> lastSuccessAt;
    std::optional<QDateTime> lastFailureAt;
    int consecutiveFailures = 0;

    // An omitted replacement keeps the current value; only errorMessage can be
    // cleared, and clearError wins over a given errorMessage.
    struct Changes {
        std::optional<QList<OrderEntity>> orders = std::nullopt;
        std::optional<QDateTime> serverTime = std::nullopt;
        std::optional<std::chrono::microseconds> clockSkew = std::nullopt;
        std::optional<KdsTargetsDto> targets = std::nullopt;
        std::optional<QSet<QString>> busyItemIds = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<QDateTime> lastSuccessAt = std::nullopt;
        std::optional<QDateTime> lastFailureAt = std::nullopt;
        std::optional<int> consecutiveFailures = std::nullopt;
        bool clearError = false;
    };
    KdsState copyWith(const Changes &changes) const;

    // More than 20 s since the last success; never before the first one.
    bool isStale(const QDateTime &now) const;

    const OrderEntity *findOrder(const QString &orderId) const;

    bool operator==(const KdsState &) const = default;
};

// What the cook is shown for a stored error: connection trouble and low-level
// texts become one of two translated sentences; the server's own wording and
// the repository's fixed messages pass unchanged.
QString kdsCookFacingError(const QString &message);
