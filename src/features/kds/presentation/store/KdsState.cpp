/*
 * Holds the rules of the board's state: how a changed copy is made, when the board counts as
 * stale, and how a ticket is found by id. It also turns stored error texts into what a cook may
 * read. That last step matches lower-case fragments in two passes, connection trouble first and
 * low-level texts second, and lets through whatever matches neither.
 */
#include "features/kds/presentation/store/KdsState.h"

#include "core/l10n/AppLocalizations.h"

#include <QStringList>

KdsState KdsState::copyWith(const Changes &c) const
{
    // Starts from a full copy, so a field the caller leaves out keeps its value and this state
    // stays untouched.
    KdsState next = *this;
    if (c.orders)
        next.orders = *c.orders;
    if (c.serverTime)
        next.serverTime = c.serverTime;
    if (c.clockSkew)
        next.clockSkew = *c.clockSkew;
    if (c.targets)
        next.targets = *c.targets;
    if (c.busyItemIds)
        next.busyItemIds = *c.busyItemIds;
    if (c.isLoading)
        next.isLoading = *c.isLoading;
    if (c.errorMessage)
        next.errorMessage = c.errorMessage;
    // Has to come after the errorMessage step: that order is what lets clearError win when both
    // are given.
    if (c.clearError)
        next.errorMessage.reset();
    if (c.lastSuccessAt)
        next.lastSuccessAt = c.lastSuccessAt;
    if (c.lastFailureAt)
        next.lastFailureAt = c.lastFailureAt;
    if (c.consecutiveFailures)
        next.consecutiveFailures = *c.consecutiveFailures;
    return next;
}

bool KdsState::isStale(const QDateTime &now) const
{
    if (!lastSuccessAt)
        return false;
    // The limit itself is still fresh: 20000 ms after the last success gives false, 20001 ms gives
    // true. A now earlier than that success gives a negative span, so false too.
    return lastSuccessAt->msecsTo(now) > kStaleAfter.count();
}

// Scans the list and returns the first match, or null. The pointer leads into this state's own
// orders, so it must not be kept past a change of that list or the end of this state.
const OrderEntity *KdsState::findOrder(const QString &orderId) const
{
    for (const OrderEntity &order : orders)
        if (order.id == orderId)
            return &order;
    return nullptr;
}

namespace {

// Connection trouble as the repository, Qt's network stack and the live
// channel word it (Qt's error texts, and the names of its error types).
const QStringList &connectionMarkers()
{
    // Entries must be written in lower case: they are compared with a lower-cased message, so a
    // capital letter here would never match.
    static const QStringList markers{
        QStringLiteral("the connection errored"),
        QStringLiteral("connection failed"),
        QStringLiteral("connection refused"),
        QStringLiteral("connection reset"),
        QStringLiteral("connection closed"),
        QStringLiteral("connection timed out"),
        QStringLiteral("connection abort"),
        QStringLiteral("failed host lookup"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("no route to host"),
        QStringLiteral("broken pipe"),
        QStringLiteral("websocket"),
        QStringLiteral("tarmoq xatoligi"),
        // Qt's socket, TLS, timeout and HTTP errors
        QStringLiteral("qabstractsocket"),
        QStringLiteral("socketerror"),
        QStringLiteral("qsslsocket"),
        QStringLiteral("sslhandshakefailed"),
        QStringLiteral("ssl handshake failed"),
        QStringLiteral("socket operation timed out"),
        QStringLiteral("timeouterror"),
        QStringLiteral("qnetworkreply"),
        QStringLiteral("networkerror"),
        QStringLiteral("remote host closed"),
        QStringLiteral("network unreachable"),
        QStringLiteral("temporary network failure"),
        QStringLiteral("network session failed"),
        QStringLiteral("protocolfailure"),
        // the HTTP client's own error type and its timeout texts
        QStringLiteral("apierror"),
        QStringLiteral("took longer than"),
    };
    return markers;
}

const QStringList &genericMarkers()
{
    static const QStringList markers{
        QStringLiteral("exception"),      QStringLiteral("error:"),    QStringLiteral("type '"),
        QStringLiteral("null check"),     QStringLiteral("assertion"), QStringLiteral("stack trace"),
        QStringLiteral("cannot be solved by the library"),
    };
    return markers;
}

bool containsAny(const QString &text, const QStringList &markers)
{
    return std::any_of(markers.cbegin(), markers.cend(), [&](const QString &m) { return text.contains(m); });
}

} // namespace

QString kdsCookFacingError(const QString &message)
{
    const QString lower = message.toLower();
    // Asked first because a text can match both lists: "SocketError: connection refused" contains
    // "socketerror" as well as "error:", and is reported as offline rather than unknown.
    if (containsAny(lower, connectionMarkers()))
        return AppLocalizations::tr(QStringLiteral("kds_error_offline"));
    if (containsAny(lower, genericMarkers()))
        return AppLocalizations::tr(QStringLiteral("kds_error_unknown"));
    return message;
}
