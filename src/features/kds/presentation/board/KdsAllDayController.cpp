/*
 * Keeps the dish counts of the all-day panel and the highlighted tickets in step with the filtered
 * orders. A store change re-points the m_filtered link, whose changed signal leads to recount, as
 * do opening the panel and tapping a dish. That one method refills the row model and takes the
 * highlighted ids from the row whose key was tapped.
 */
#include "KdsAllDayController.h"

#include "features/kds/presentation/store/KdsAllDayModel.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"

KdsAllDayController::KdsAllDayController(QObject *parent)
    : KdsBoardViewController(parent), m_model(std::make_unique<KdsAllDayModel>()),
      m_filtered(this, filteredOrdersProvider, [this](KdsDerivedBase &filtered) {
          connect(&filtered, &KdsDerivedBase::changed, this, &KdsAllDayController::recount);
      })
{
}

KdsAllDayController::~KdsAllDayController() = default;

QAbstractItemModel *KdsAllDayController::rows() const
{
    return m_model.get();
}

int KdsAllDayController::count() const
{
    return m_model->rowCount();
}

void KdsAllDayController::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Cleared here so that recount finds no earlier ids and does not send highlightChanged a
    // second time.
    if (!m_open && !m_highlightKey.isEmpty()) {
        m_highlightKey.clear();
        m_highlightedIds.clear();
        Q_EMIT highlightChanged();
    }
    Q_EMIT openChanged();
    recount();
}

void KdsAllDayController::toggleHighlight(const QString &key)
{
    m_highlightKey = key == m_highlightKey ? QString() : key;
    recount();
    // Needed besides the signal in recount: two dishes on the same tickets change the key but
    // leave the ids equal.
    Q_EMIT highlightChanged();
}

void KdsAllDayController::onStoreChanged()
{
    m_filtered.follow(notifier() ? container() : nullptr);
    recount();
}

void KdsAllDayController::recount()
{
    const int before = count();
    const QStringList highlighted = m_highlightedIds;
    // A closed panel gets an empty list, so nothing is counted for it.
    const QList<KdsAllDayRow> rows =
        m_open && m_filtered ? kdsAllDayCounts(m_filtered->value()) : QList<KdsAllDayRow>();
    m_model->update(rows);
    m_highlightedIds.clear();
    bool found = false;
    for (const KdsAllDayRow &row : rows) {
        if (row.key == m_highlightKey) {
            m_highlightedIds = row.orderIds;
            found = true;
        }
    }
    // A dish that is all made leaves the panel, and its highlight with it.
    if (!found)
        m_highlightKey.clear();
    if (m_highlightedIds != highlighted)
        Q_EMIT highlightChanged();
    if (count() != before)
        Q_EMIT countChanged();
}
