#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Times in the history are instants on the server's clock (our clock plus
// the board's server-time offset), in milliseconds since the epoch, so that
// a ticket's fire time and what this screen saw compare without skew.

// What happened to a ticket or one of its lines on this screen.
enum class KdsHistoryEventKind {
    seen,        // first shown here (or its stations grew: a line for another of ours)
    lineStarted, // a line of ours went to cooking
    lineReady,   // a line of ours became ready
    lineBack,    // a line of ours was stepped back
    ready,       // every line of ours ready
    back,        // no longer ready (a line stepped back, or an undo)
    bumpStart,   // bumped to cooking by the cook
    bumpReady,   // bumped to ready by the cook
    served,      // served by the cook
    undo,        // the undo bar took a bump back
    recall,      // recalled from the recently done list
    stopped,
    cancelled,
    left,        // left the board, whoever took it off
};

// Stable names, stored in the database and printed by the report.
QString kdsHistoryEventName(KdsHistoryEventKind kind);
std::optional<KdsHistoryEventKind> kdsHistoryEventFromName(const QString &name);

// One event as the recorder hands it to the database. A ticket is known by
// its order id and fire time.
struct KdsHistoryEvent {
    KdsHistoryEventKind kind = KdsHistoryEventKind::seen;
    QString orderId;
    qint64 firedAt = 0;
    qint64 at = 0;
    // The ticket, with kind seen.
    int orderNumber = 0;
    QString serviceMode; // wire text, "DINE_IN"
    QString channel;     // wire text, "OWN"
    QStringList stations;
    int targetMinutes = 0;
    // The line, with the line kinds.
    QString lineId;
    QString productId;
    QString productName;
    double quantity = 0;
    std::optional<qint64> lineFiredAt;
    // The status a line was stepped back to (wire text), or where a bump had
    // sent the ticket that an undo or recall took back ("served", "ready", "cooking").
    QString detail;
    // The cook signed in, for bumps, serves, undos and recalls.
    QString cookId;
    QString cookName;

    bool operator==(const KdsHistoryEvent &) const = default;
};

// One line of a ticket as the history holds it.
struct KdsLineHistory {
    QString lineId;
    QString productId;
    QString productName;
    double quantity = 0;
    QStringList stations;
    std::optional<qint64> firedAt;
    std::optional<qint64> startedAt; // the first start
    std::optional<qint64> readyAt;   // none after a step back, until ready again
    int stepsBack = 0;

    bool operator==(const KdsLineHistory &) const = default;
};

// One ticket as the history holds it.
struct KdsTicketHistory {
    QString orderId;
    int orderNumber = 0;
    QString serviceMode;
    QString channel;
    QStringList stations;
    int targetMinutes = 0;
    qint64 firedAt = 0;
    qint64 shownAt = 0;
    std::optional<qint64> startedAt;
    std::optional<qint64> readyAt;
    std::optional<qint64> bumpedAt; // bumped to ready
    QString bumpedById;
    QString bumpedBy;
    std::optional<qint64> servedAt;
    QString servedById;
    QString servedBy;
    std::optional<qint64> leftAt;
    std::optional<qint64> stoppedAt;
    std::optional<qint64> cancelledAt;
    int undos = 0;
    int recalls = 0;
    std::optional<bool> late;
    QList<KdsLineHistory> lines;

    bool operator==(const KdsTicketHistory &) const = default;
};
