/*
 * Keeps the strip's recent figures up to date by asking the history again when something is
 * recorded, when the timer ticks and when the store changes. All of these go through refresh(),
 * which lets one query run at a time and signals only when the figures differ.
 */
#include "KdsServiceStripController.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/providers/CoreProviders.h"
#include "features/history/data/KdsHistoryStore.h"
#include "features/history/presentation/store/KdsHistoryRecorder.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include <QPointer>

KdsServiceStripController::KdsServiceStripController(QObject *parent)
    : KdsBoardViewController(parent),
      m_history(this, kdsHistoryProvider,
                [this](KdsHistoryStore &history) {
                    connect(&history, &KdsHistoryStore::recorded, this, &KdsServiceStripController::refresh);
                }),
      m_recorder(this, kdsHistoryRecorderProvider)
{
}

KdsServiceStripController::~KdsServiceStripController() = default;

QString KdsServiceStripController::averageText() const
{
    return m_figures.recentAverageMs ? kdsElapsedLabel(std::chrono::milliseconds(*m_figures.recentAverageMs))
                                     : QString();
}

void KdsServiceStripController::onStoreChanged()
{
    followHistory();
    // The recorder follows the board: a new server, a new comparison.
    m_recorder.follow(notifier() ? container() : nullptr);
    refresh();
}

void KdsServiceStripController::onSettingsChanged()
{
    // Called once on binding, with or without a board store.
    if (followHistory())
        refresh();
}

// Returns whether the link changed, not whether there is a history: losing it also gives true, and
// refresh() then does nothing.
bool KdsServiceStripController::followHistory()
{
    // Without a preference store there is no history: the figures stay hidden.
    if (!m_history.follow(container()))
        return false;
    // Dropped first, so no old timer stays on when the history is gone or the new one can't start.
    m_timer.reset();
    if (m_history) {
        try {
            m_timer = container()->read(schedulerProvider)->startPeriodic(kRefreshInterval, [this] { refresh(); });
        } catch (const KdsException &) {
            // No clock: the figures follow what is recorded, not the time.
        }
    }
    return true;
}

// Adds the board's clock skew to the local time, or nothing without a board state. The skew is in
// microseconds: 1,500,000 adds 1,500 ms.
qint64 KdsServiceStripController::serverNow() const
{
    const auto skew = state() ? state()->clockSkew : std::chrono::microseconds{0};
    QDateTime now = QDateTime::currentDateTime();
    if (AppContainer *c = container()) {
        try {
            now = c->read(schedulerProvider)->now();
        } catch (...) {
        }
    }
    return now.toMSecsSinceEpoch() + std::chrono::duration_cast<std::chrono::milliseconds>(skew).count();
}

void KdsServiceStripController::refresh()
{
    if (!m_history)
        return;
    if (m_asking) {
        // Calls during a query are merged: three recordings while one is out lead to a single
        // further query.
        m_askAgain = true;
        return;
    }
    m_asking = true;
    whenDone(m_history->stripFigures(serverNow()), this, [this](QFuture<KdsStripFigures> answer) {
        m_asking = false;
        const KdsStripFigures figures = answer.result();
        if (figures != m_figures) {
            m_figures = figures;
            Q_EMIT figuresChanged();
        }
        // Clears the flag before asking again, so one request gives one repeat; m_asking is
        // already false, or refresh() would only set the flag anew.
        if (std::exchange(m_askAgain, false))
            refresh();
    });
}
