#pragma once

#include "core/providers/AppContainer.h"
#include "features/history/domain/KdsTicketTracker.h"
#include "features/kds/presentation/store/KdsBumpRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class ConnectionConfig;
class KdsBumpHistory;
class KdsHistoryStore;
class KdsNotifier;
class Scheduler;
class SessionStorage;

// Records the board into the history from what the board store publishes:
// every published board (feeds and action results alike) is compared with
// the one before, and the store's bumps and the undo bar's and recently
// done list's recalls carry the cook. It only listens, and hands the events
// to the history's own thread, so the board never waits for it.
class KdsHistoryRecorder : public QObject {
    Q_OBJECT
public:
    KdsHistoryRecorder(KdsNotifier &board, KdsBumpHistory *bumps, std::shared_ptr<KdsHistoryStore> history,
                       const ConnectionConfig &config, const SessionStorage &session, Scheduler &scheduler,
                       QObject *parent = nullptr);

    KdsHistoryStore *history() const { return m_history.get(); }

private:
    void onBoardChanged();
    void onBumped(const KdsBumpRecord &record);
    void onRecalled(const KdsBumpRecord &record, bool undo);
    // Now on the server's clock, as the board's offset tells it.
    qint64 serverNow() const;
    std::optional<KdsHistoryEvent> cookEvent(KdsHistoryEventKind kind, const QString &orderId) const;

    QPointer<KdsNotifier> m_board;
    std::shared_ptr<KdsHistoryStore> m_history;
    const ConnectionConfig &m_config;
    const SessionStorage &m_session;
    Scheduler &m_scheduler;
    KdsTicketTracker m_tracker;
    QList<OrderEntity> m_seenOrders;
    std::optional<QString> m_seenError;
};

// Rebuilt with the board store: a new server's board starts a new comparison.
extern const Provider<KdsHistoryRecorder> kdsHistoryRecorderProvider;
