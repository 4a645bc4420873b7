/*
 * Feeds the undo bar and the recently done list from the bump history of the current store. A
 * recorded bump goes to showBar(), which keeps a copy in m_bar and starts its timer; a changed
 * history rebuilds the rows and has the bar read again. undoLastBump() and recall() hand the order
 * id to the history and touch no ticket themselves. The bar's text and its right to undo are
 * worked out on each read, so barChanged also has to follow a change of language or history.
 */
#include "KdsUndoController.h"

#include "core/async/Scheduler.h"
#include "core/l10n/AppLocalizations.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/presentation/store/KdsBumpHistory.h"

QVariant KdsRecentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsRecentRow &row = rows()[index.row()];
    switch (role) {
    case OrderIdRole: return row.orderId;
    case TitleRole: return row.title;
    case TimeTextRole: return row.timeText;
    case CanRecallRole: return row.canRecall;
    case BusyRole: return row.busy;
    }
    return {};
}

QHash<int, QByteArray> KdsRecentModel::roleNames() const
{
    return {{OrderIdRole, "orderId"},
            {TitleRole, "title"},
            {TimeTextRole, "timeText"},
            {CanRecallRole, "canRecall"},
            {BusyRole, "busy"}};
}

KdsUndoController::KdsUndoController(QObject *parent)
    : KdsBoardViewController(parent),
      m_history(this, kdsBumpHistoryProvider,
                [this](KdsBumpHistory &history) {
                    connect(&history, &KdsBumpHistory::recorded, this, &KdsUndoController::showBar);
                    connect(&history, &KdsBumpHistory::changed, this, [this] {
                        refreshRows();
                        Q_EMIT barChanged();
                    });
                }),
      m_model(std::make_unique<KdsRecentModel>())
{
}

KdsUndoController::~KdsUndoController() = default;

QAbstractItemModel *KdsUndoController::recent() const
{
    return m_model.get();
}

int KdsUndoController::recentCount() const
{
    return m_model->rowCount();
}

QString KdsUndoController::movedText(const KdsBumpRecord &record)
{
    QString where;
    switch (record.outcome) {
    case KdsBumpOutcome::cooking: where = AppLocalizations::tr(QStringLiteral("kds_item_cooking")); break;
    case KdsBumpOutcome::ready: where = AppLocalizations::tr(QStringLiteral("kds_item_ready")); break;
    case KdsBumpOutcome::served: where = AppLocalizations::tr(QStringLiteral("kds_undo_served")); break;
    }
    return AppLocalizations::tr(QStringLiteral("kds_undo_moved"),
                                {{QStringLiteral("number"), QString::number(record.orderNumber)},
                                 {QStringLiteral("status"), where}});
}

QString KdsUndoController::barText() const
{
    return m_bar ? movedText(*m_bar) : QString();
}

bool KdsUndoController::barCanUndo() const
{
    return m_bar && m_history && m_history->canRecall(*m_bar);
}

void KdsUndoController::onBoardChanged()
{
    // This hook runs for each board change, so a plain refresh has to stop here; otherwise it
    // would take down a bar still inside its 8 seconds.
    if (!m_history.follow(notifier() ? container() : nullptr))
        return;
    // A new server: the old list and bar mean nothing there.
    dismissBar();
    refreshRows();
}

void KdsUndoController::onTextsChanged()
{
    // Titles are stored in the rows as finished text, so they are built again; barText() is worded
    // on each read and needs the signal alone.
    refreshRows();
    Q_EMIT barChanged();
}

void KdsUndoController::refreshRows()
{
    QList<KdsRecentRow> rows;
    if (m_history)
        for (const KdsBumpRecord &record : m_history->records())
            rows.append({.orderId = record.orderId,
                         .title = movedText(record),
                         .timeText = record.at.toString(QStringLiteral("HH:mm:ss")),
                         .canRecall = m_history->canRecall(record),
                         .busy = m_history->isRecalling(record.orderId)});
    // recentChanged speaks for the count alone: a row whose busy flag flips goes through the
    // model.
    const int before = m_model->rowCount();
    m_model->set(rows);
    if (before != m_model->rowCount())
        Q_EMIT recentChanged();
}

void KdsUndoController::showBar(const KdsBumpRecord &record)
{
    m_bar = record;
    // The old handle goes first: a bump 5 seconds after the last gets its full 8 seconds, not the
    // 3 left over. With no scheduler to read, the bar stays until something dismisses it.
    m_barTimer.reset();
    if (AppContainer *c = container()) {
        try {
            m_barTimer = c->read(schedulerProvider)->startOneShot(kBarDuration, [this] {
                m_barTimer.reset();
                dismissBar();
            });
        } catch (...) {
        }
    }
    Q_EMIT barChanged();
}

void KdsUndoController::dismissBar()
{
    m_barTimer.reset();
    if (!m_bar)
        return;
    m_bar.reset();
    Q_EMIT barChanged();
}

void KdsUndoController::undoLastBump()
{
    if (!barCanUndo())
        return;
    // Copied because dismissBar() empties m_bar, which the id lives in.
    const QString orderId = m_bar->orderId;
    dismissBar();
    (void)m_history->recall(orderId, true);
}

void KdsUndoController::recall(const QString &orderId)
{
    if (!m_history)
        return;
    // A bar for another ticket stays up with its timer running.
    if (m_bar && m_bar->orderId == orderId)
        dismissBar();
    (void)m_history->recall(orderId);
}
