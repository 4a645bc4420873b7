#include "KdsServiceStripController.h"

#include "core/async/Scheduler.h"
#include "core/providers/CoreProviders.h"
#include "features/history/data/KdsHistoryStore.h"
#include "features/history/presentation/store/KdsHistoryRecorder.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include <QPointer>

KdsServiceStripController::KdsServiceStripController(QObject *parent) : KdsBoardViewController(parent) {}

KdsServiceStripController::~KdsServiceStripController() = default;

QString KdsServiceStripController::averageText() const
{
    return m_figures.recentAverageMs ? kdsElapsedLabel(std::chrono::milliseconds(*m_figures.recentAverageMs))
                                     : QString();
}

void KdsServiceStripController::onBoardChanged()
{
    if (!m_bound || notifier() != m_boundNotifier)
        bindHistory();
}

void KdsServiceStripController::onSettingsChanged()
{
    if (!m_bound)
        bindHistory();
}

void KdsServiceStripController::bindHistory()
{
    AppContainer *c = container();
    if (!c)
        return;
    m_bound = true;
    m_boundNotifier = notifier();
    if (!m_history) {
        try {
            m_history = c->read(kdsHistoryProvider);
            connect(m_history.get(), &KdsHistoryStore::recorded, this, &KdsServiceStripController::refresh);
            m_timer = c->read(schedulerProvider)->startPeriodic(kRefreshInterval, [this] { refresh(); });
        } catch (...) {
            // Without a preference store there is no history: the figures stay hidden.
        }
    }
    // The recorder follows the board: a new server, a new comparison.
    m_recorder.reset();
    if (m_boundNotifier) {
        try {
            m_recorder = c->read(kdsHistoryRecorderProvider);
        } catch (...) {
        }
    }
    refresh();
}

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
        m_askAgain = true;
        return;
    }
    m_asking = true;
    (void)m_history->stripFigures(serverNow())
        .then(QtFuture::Launch::Sync, [guard = QPointer<KdsServiceStripController>(this)](QFuture<KdsStripFigures> answer) {
            if (!guard)
                return;
            guard->m_asking = false;
            const KdsStripFigures figures = answer.result();
            if (figures != guard->m_figures) {
                guard->m_figures = figures;
                Q_EMIT guard->figuresChanged();
            }
            if (std::exchange(guard->m_askAgain, false))
                guard->refresh();
        });
}
