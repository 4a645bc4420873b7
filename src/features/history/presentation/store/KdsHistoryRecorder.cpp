/*
 * Turns what the board store publishes into history events along two paths. A published board goes
 * to the tracker, and whatever the tracker reports is recorded; a bump or a recall becomes a
 * single event carrying the signed-in user. The paths share the tracker, because a bump is
 * recorded only for an order whose fired time the tracker can tell. Both take their time from the
 * local scheduler shifted by the board's clock skew, and neither does anything without a history.
 */
#include "features/history/presentation/store/KdsHistoryRecorder.h"

#include "core/async/Scheduler.h"
#include "core/logging/TimingMarks.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/SessionStorage.h"
#include "features/history/data/KdsHistoryStore.h"
#include "features/kds/presentation/store/KdsBumpHistory.h"
#include "features/kds/presentation/store/KdsNotifier.h"

KdsHistoryRecorder::KdsHistoryRecorder(KdsNotifier &board, KdsBumpHistory *bumps,
                                       std::shared_ptr<KdsHistoryStore> history, const ConnectionConfig &config,
                                       const SessionStorage &session, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_board(&board), m_history(std::move(history)), m_config(config), m_session(session),
      m_scheduler(scheduler)
{
    // Kept for no days: nothing to listen for.
    if (!m_history || !m_history->isEnabled())
        return;
    connect(&board, &KdsNotifier::stateChanged, this, &KdsHistoryRecorder::onBoardChanged);
    connect(&board, &KdsNotifier::orderBumped, this, &KdsHistoryRecorder::onBumped);
    if (bumps)
        connect(bumps, &KdsBumpHistory::recalled, this, &KdsHistoryRecorder::onRecalled);
    // The signals tell only of later changes, so the board as it stands now is taken in by hand.
    // Without this pass the tracker would know no order until the next change.
    onBoardChanged();
}

qint64 KdsHistoryRecorder::serverNow() const
{
    // The board pointer turns null when the store is destroyed; the local clock then counts as the
    // server's. The skew is cut to whole milliseconds: 1,500,900 microseconds add 1500.
    const auto skew = m_board ? m_board->state().clockSkew : std::chrono::microseconds{0};
    return m_scheduler.now().toMSecsSinceEpoch()
        + std::chrono::duration_cast<std::chrono::milliseconds>(skew).count();
}

void KdsHistoryRecorder::onBoardChanged()
{
    if (!m_board || !m_history)
        return;
    const KdsState &state = m_board->state();
    // Must come before the early return below, so that an error published without new tickets is
    // still remembered. The same text twice in a row is new only once, but after a board without
    // an error it counts as new again.
    const bool newError = state.errorMessage && state.errorMessage != m_seenError;
    m_seenError = state.errorMessage;
    // Loading marks, errors and busy lines: the tickets are the very same.
    if (state.orders.isSharedWith(m_seenOrders))
        return;
    // Holding the list costs no copy, since Qt shares its data until someone writes to it, and it
    // keeps that data alive for the next comparison.
    m_seenOrders = state.orders;
    // What recording costs the interface thread, for the benchmarks.
    const bool timed = TimingMarks::enabled();
    const qint64 started = timed ? TimingMarks::monotonicNs() : 0;
    // A refused action puts the board back and says why in the same breath.
    const KdsTicketTracker::Context context{.now = serverNow(),
                                            .targets = state.targets,
                                            .stations = m_config.selectedKdsGroupIds(),
                                            .rollback = newError};
    m_history->record(m_tracker.observe(state.orders, context));
    if (timed)
        qCInfo(lcTiming).noquote() << "history observed" << started << TimingMarks::monotonicNs() - started;
}

std::optional<KdsHistoryEvent> KdsHistoryRecorder::cookEvent(KdsHistoryEventKind kind, const QString &orderId) const
{
    // An order the tracker has no fired time for gives no event at all, and both callers then
    // record nothing.
    const std::optional<qint64> firedAt = m_tracker.firedAtOf(orderId);
    if (!firedAt)
        return std::nullopt;
    KdsHistoryEvent e;
    e.kind = kind;
    e.orderId = orderId;
    e.firedAt = *firedAt;
    e.at = serverNow();
    // With nobody signed in the cook's fields stay empty, and the event is still recorded.
    e.cookId = m_session.userId().value_or(QString());
    e.cookName = m_session.userName().value_or(QString());
    return e;
}

void KdsHistoryRecorder::onBumped(const KdsBumpRecord &record)
{
    if (!m_history)
        return;
    // The switch has no default branch, so this value stands for an outcome outside the three
    // named ones.
    KdsHistoryEventKind kind = KdsHistoryEventKind::served;
    switch (record.outcome) {
    case KdsBumpOutcome::cooking: kind = KdsHistoryEventKind::bumpStart; break;
    case KdsBumpOutcome::ready: kind = KdsHistoryEventKind::bumpReady; break;
    case KdsBumpOutcome::served: kind = KdsHistoryEventKind::served; break;
    }
    if (const std::optional<KdsHistoryEvent> e = cookEvent(kind, record.orderId))
        m_history->record({*e});
}

void KdsHistoryRecorder::onRecalled(const KdsBumpRecord &record, bool undo)
{
    if (!m_history)
        return;
    std::optional<KdsHistoryEvent> e =
        cookEvent(undo ? KdsHistoryEventKind::undo : KdsHistoryEventKind::recall, record.orderId);
    if (!e)
        return;
    // The kind says how the bump was taken back, the detail says which bump it was: undoing a bump
    // to ready gives kind undo with detail "ready".
    switch (record.outcome) {
    case KdsBumpOutcome::cooking: e->detail = QStringLiteral("cooking"); break;
    case KdsBumpOutcome::ready: e->detail = QStringLiteral("ready"); break;
    case KdsBumpOutcome::served: e->detail = QStringLiteral("served"); break;
    }
    m_history->record({*e});
}

const Provider<KdsHistoryRecorder> kdsHistoryRecorderProvider("kdsHistoryRecorderProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    auto bumps = ref.watch(kdsBumpHistoryProvider);
    auto history = ref.read(kdsHistoryProvider);
    auto config = ref.read(connectionConfigProvider);
    auto session = ref.read(sessionStorageProvider);
    auto scheduler = ref.read(schedulerProvider);
    // The recorder keeps plain references to the config, the session and the scheduler, so these
    // must outlive it; they are handed to the holder together with it.
    return laterDeletedHolder(new KdsHistoryRecorder(*board, bumps.get(), history, *config, *session, *scheduler),
                              {board, bumps, history, config, session, scheduler});
});
