#pragma once

#include "core/async/Futures.h"
#include "core/network/ApiAbort.h"
#include "core/providers/AppContainer.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/entities/KdsBoardFeed.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/presentation/store/KdsActionLedger.h"
#include "features/kds/presentation/store/KdsBumpRecord.h"
#include "features/kds/presentation/store/KdsState.h"

#include <QFuture>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class ConnectionConfig;
class KdsBoardBackend;
class Scheduler;
class SessionStorage;
class TimerHandle;
class WsClient;
struct KdsWsEvent;

// The board store: the one holder of the live kitchen board. It polls the feed,
// refetches shortly after live "order." events, and applies the cooks' actions
// optimistically, rolling back to a snapshot when the server refuses. Nothing
// here throws at a screen: failures land in the state.
class KdsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QStringList busyItemIds READ busyItemIdList NOTIFY stateChanged)
    Q_PROPERTY(int consecutiveFailures READ consecutiveFailures NOTIFY stateChanged)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds kPollInterval{5'000};
    static constexpr std::chrono::milliseconds kLiveRefetchDelay{250};

    KdsNotifier(KdsBoardBackend &api, const ConnectionConfig &config, const SessionStorage &session,
                Scheduler &scheduler, QObject *parent = nullptr);
    ~KdsNotifier() override;

    // Subscribes to the live channel (when given) and connects it, runs the
    // first visible refresh right after, and starts polling.
    void build(WsClient *live);
    // Stops both timers and the live subscription.
    void dispose();

    const KdsState &state() const { return m_state; }
    // A ticket of the published state by id, without a scan.
    const OrderEntity *findOrder(const QString &orderId) const;
    bool isLoading() const { return m_state.isLoading; }
    QString errorMessageText() const { return m_state.errorMessage.value_or(QString()); }
    QStringList busyItemIdList() const { return QStringList(m_state.busyItemIds.cbegin(), m_state.busyItemIds.cend()); }
    int consecutiveFailures() const { return m_state.consecutiveFailures; }
    int orderCount() const { return int(m_state.orders.size()); }
    Q_INVOKABLE bool isStale() const;
    // The stored error as the cook is shown it (see kdsCookFacingError); empty when none.
    Q_INVOKABLE QString cookFacingError() const
    {
        return m_state.errorMessage ? kdsCookFacingError(*m_state.errorMessage) : QString();
    }
    Q_INVOKABLE bool isBusy(const QString &itemId) const { return m_state.busyItemIds.contains(itemId); }

    // Fetches the feed once. Silent: no loading mark, failures only counted.
    // At most one feed request is out: a refresh asked meanwhile is made once,
    // right after that answer, however many were asked; its future finishes
    // with that trailing request.
    QFuture<void> refresh(bool silent);
    // Gives up the feed request out and any trailing one (the cook signed out).
    void giveUpFeed();
    bool isFeedRequestOut() const { return m_feedOut.has_value(); }
    Q_INVOKABLE void refreshVisible() { (void)refresh(false); }
    Q_INVOKABLE void clearError();
    // An "order." event schedules one refetch for the whole burst.
    void handleLiveEvent(const KdsWsEvent &event);
    // Publishes a mapped feed as a successful refresh does.
    void applyFeed(const KdsBoardFeed &feed);

    // Actions; each finishes after the server answered and any follow-up refresh.
    // Ids are taken by value: publishing may change what a caller's reference
    // points at (a cursor or a selection following the board).
    QFuture<void> setItemStatus(QString itemId, QString orderId, KitchenItemStatus status,
                                std::optional<int> quantity = std::nullopt);
    QFuture<void> startCooking(QString orderId);
    QFuture<void> bumpOrder(QString orderId);
    QFuture<void> serveOrder(QString orderId);
    QFuture<void> changeOrderStatus(QString orderId, OrderStatus status);
    QFuture<void> cancelOrder(QString orderId);
    QFuture<void> acknowledgeCancellation(QString cancellationId, QString orderId);
    QFuture<void> acknowledgeStop(QString orderId);
    // Brings a ticket back to status through the recall endpoint. Not
    // optimistic: a ticket that left the board returns with the refresh that
    // follows. A refusal sets the message and changes no ticket. True when the
    // server took it.
    QFuture<bool> recallOrder(QString orderId, OrderStatus status);
    // Not optimistic: the board changes with the refresh that follows. A failed
    // request reaches the caller and skips that refresh.
    QFuture<BulkStatusResultDto> bulkChangeStatus(const QStringList &orderIds, OrderStatus status);

    // The same actions for QML, with wire texts ("COOKING") and -1 for no quantity.
    Q_INVOKABLE void setItemStatusWire(const QString &itemId, const QString &orderId, const QString &status,
                                       int quantity = -1);
    Q_INVOKABLE void bump(const QString &orderId) { (void)bumpOrder(orderId); }
    Q_INVOKABLE void serve(const QString &orderId) { (void)serveOrder(orderId); }
    Q_INVOKABLE void changeStatusByName(const QString &orderId, const QString &statusName);
    Q_INVOKABLE void cancel(const QString &orderId) { (void)cancelOrder(orderId); }
    Q_INVOKABLE void ackCancellation(const QString &cancellationId, const QString &orderId)
    {
        (void)acknowledgeCancellation(cancellationId, orderId);
    }
    Q_INVOKABLE void ackStop(const QString &orderId) { (void)acknowledgeStop(orderId); }

    // "confirmed", "preparing", "ready", "cancelled".
    static QString targetStatusText(OrderStatus status);
    // Plated locally: every line of this station that is not ready becomes ready.
    static OrderEntity platedLocally(const OrderEntity &order);
    // A failure as the cook's message: a KdsApiFailure's message, else the text form.
    static QString failureText(std::exception_ptr error);

Q_SIGNALS:
    void stateChanged();
    // A feed from the server was just published (after stateChanged).
    void feedLoaded();
    // The server took a bump or serve of this screen, whatever started it.
    void orderBumped(const KdsBumpRecord &record);

private:
    void publish(KdsState next);
    void sendFeedRequest(bool silent, Completer<void> done);
    void dropFeedRequest();
    // Takes the answer to the request out; false when it was given up meanwhile.
    bool takeFeedAnswer(quint64 serial, bool silent, QFuture<KdsFeedDto> &answer);
    // Remembers a refresh to make as soon as no request is out (one for all).
    QFuture<void> askAfterAnswer(bool silent);
    void sendTrailingRefresh();
    void recordFailure(const QString &text, bool silent);
    QStringList stationIds() const;
    std::optional<QString> cookId() const;
    QList<OrderEntity> ordersWith(const QString &orderId, const std::function<OrderEntity(const OrderEntity &)> &change) const;
    QList<OrderEntity> ordersWithout(const QString &orderId) const;
    void rollback(const QList<OrderEntity> &snapshot, const QString &message);
    // Runs a server call whose answer is not used: refresh on success when asked,
    // rollback on failure.
    // onSuccess runs once the server took it, before that refresh.
    // The call is recorded as an action on orderId until it ends.
    template <typename T>
    QFuture<void> finishOrderCall(const QString &orderId, QFuture<T> call, const QList<OrderEntity> &snapshot,
                                  bool refreshAfter, std::function<void()> onSuccess = {});
    // Announces a bump of order once the server took it.
    std::function<void()> announceBump(const OrderEntity &order, KdsBumpOutcome outcome, OrderStatus before);
    QFuture<void> acknowledgeEach(QList<QString> cancellationIds, const QString &orderId);
    // Marks the ticket as having a step out (see m_ticketsInFlight) until
    // this call is answered, either way.
    template <typename T>
    QFuture<T> whileInFlight(const QString &orderId, QFuture<T> call);

    KdsBoardBackend &m_api;
    const ConnectionConfig &m_config;
    const SessionStorage &m_session;
    Scheduler &m_scheduler;
    KdsState m_state;
    QHash<QString, qsizetype> m_orderIndex;
    std::unique_ptr<TimerHandle> m_pollTimer;
    std::unique_ptr<TimerHandle> m_refetchTimer;
    std::unique_ptr<TimerHandle> m_firstRefresh;
    QMetaObject::Connection m_liveSubscription;
    // The one feed request out, and what the store knew when it was sent.
    struct FeedRequest {
        quint64 serial = 0;
        quint64 actionMark = 0;
        QStringList stationIds;
        ApiAbort abort;
    };
    // Refreshes asked while a request was out, made as one after its answer.
    struct TrailingRefresh {
        bool silent = true;
        Completer<void> done;
    };
    std::optional<FeedRequest> m_feedOut;
    std::optional<TrailingRefresh> m_trailingRefresh;
    quint64 m_generation = 0; // serial of the latest feed request
    KdsActionLedger m_actions;
    // Tickets with a bump, serve or stop acknowledgement out: a held key or a
    // bouncing button would otherwise send the next step before the server
    // answered the first (a cooking ticket stays on the board as it waits).
    QSet<QString> m_ticketsInFlight;
};

// The board store; rebuilt with the live channel, that is whenever the stored
// connection changes.
extern const Provider<KdsNotifier> kdsNotifierProvider;
