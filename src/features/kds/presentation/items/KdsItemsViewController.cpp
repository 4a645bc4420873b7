/*
 * Keeps a list model of kitchen lines in step with the filtered orders, the board state and the
 * settings, and turns taps into status changes. Store, board, settings and text changes lead to
 * rebuild(), which compares its inputs with the m_built fields and leaves the model alone when
 * they match, unless it is forced. Clock ticks bypass that path and refresh the timers only. Taps
 * and long presses both pass through actionable(), which refuses rows that must not be changed
 * now.
 */
#include "KdsItemsViewController.h"

#include "features/kds/domain/rules/KdsBoardMetrics.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsState.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QSet>

#include <algorithm>

namespace {

// The settings a row depends on, as one comparable text; the tickets they
// filter come through the filtered list.
QString shownSettingsKey(const KdsBoardSettings &settings)
{
    // With visible statuses a and b, notes on and places off, the key is "a,b|note". A further
    // setting that affects rows must be added here, or changing it would not rebuild them.
    return settings.visibleStatusWires().join(QLatin1Char(',')) + (settings.showNote ? QStringLiteral("|note") : QString())
           + (settings.showPlace ? QStringLiteral("|place") : QString());
}

} // namespace

KdsItemsViewController::KdsItemsViewController(QObject *parent)
    : KdsBoardViewController(parent), m_model(std::make_unique<KdsLineFeedModel>()),
      m_filtered(this, filteredOrdersProvider,
                 [this](KdsDerivedBase &filtered) {
                     connect(&filtered, &KdsDerivedBase::changed, this, [this] { rebuild(false); });
                 }),
      m_clock(this, kdsClockProvider, [this](KdsClock &clock) {
          connect(&clock, &KdsClock::nowChanged, this, [this](const QDateTime &now) { tick(now); });
      })
{
    // Gives the timers a valid time for rows that are built before the clock has delivered one.
    m_now = QDateTime::currentDateTime();
    m_body = body();
}

KdsItemsViewController::~KdsItemsViewController() = default;

QAbstractItemModel *KdsItemsViewController::rows() const
{
    return m_model.get();
}

// Once a load has succeeded, the answer is "rows" or "empty", even while a later refresh runs or
// fails. Emptiness is judged by the model, so a board whose lines are all hidden by the status
// filter is "empty" too.
QString KdsItemsViewController::body() const
{
    const KdsState *board = state();
    if (board && board->lastSuccessAt)
        return m_model->rowCount() > 0 ? QStringLiteral("rows") : QStringLiteral("empty");
    if (!board || board->isLoading)
        return QStringLiteral("connecting");
    return QStringLiteral("failed");
}

void KdsItemsViewController::updateBody()
{
    // m_body serves only to detect a change; the property itself is computed afresh on each read.
    const QString next = body();
    if (next == m_body)
        return;
    m_body = next;
    Q_EMIT bodyChanged();
}

void KdsItemsViewController::onBoardChanged()
{
    // The filtered list recomputes on this same publish, perhaps after us:
    // bring it up to date first, so the rows are built once, from one state.
    if (m_filtered)
        m_filtered->recompute();
    rebuild(false);
}

void KdsItemsViewController::onSettingsChanged()
{
    if (m_filtered)
        m_filtered->recompute();
    rebuild(false);
}

void KdsItemsViewController::onTextsChanged()
{
    // Forced, because the entries hold translated tag texts while the compared inputs know nothing
    // of the language.
    rebuild(true);
}

void KdsItemsViewController::onStoreChanged()
{
    // Without a store both links are given a null container, so neither stays with the previous
    // one.
    AppContainer *from = notifier() ? container() : nullptr;
    m_filtered.follow(from);
    m_clock.follow(from);
    if (m_clock && m_clock->now().isValid())
        m_now = m_clock->now();
    rebuild(true);
}

void KdsItemsViewController::rebuild(bool force)
{
    const KdsState *board = state();
    const QList<OrderEntity> orders = m_filtered ? m_filtered->value() : QList<OrderEntity>();
    QStringList busy;
    // Collects busy lines of the listed orders only, in list order, so a busy line elsewhere on
    // the board causes no rebuild.
    if (board && !board->busyItemIds.isEmpty())
        for (const OrderEntity &order : orders)
            for (const OrderItemEntity &line : order.items)
                if (board->busyItemIds.contains(line.id))
                    busy << line.id;
    const KdsTargetsDto targets = board ? board->targets : KdsTargetsDto{};
    const std::chrono::microseconds skew = board ? board->clockSkew : std::chrono::microseconds{0};

    const KdsBoardSettings &shown = settings();
    const QString shownKey = shownSettingsKey(shown);
    // The filtered list is replaced only when it changed, so its data
    // pointer tells whether the tickets are the ones the rows came from.
    const bool same = orders.constData() == m_builtOrders.constData() && orders.size() == m_builtOrders.size()
                      && busy == m_builtBusy && targets == m_builtTargets && skew == m_builtSkew
                      && shownKey == m_builtSettings;
    if (!force && same) {
        updateBody();
        return;
    }
    // This copy also keeps the shared list data alive. Its address therefore cannot be reused by a
    // newer list, which the pointer comparison above relies on.
    m_builtOrders = orders;
    m_builtBusy = busy;
    m_builtTargets = targets;
    m_builtSkew = skew;
    m_builtSettings = shownKey;

    const QSet<QString> busyIds(busy.cbegin(), busy.cend());
    const QDateTime now = m_now.toUTC();
    QList<KdsLineFeedEntry> entries;
    for (const KdsLineRow &row : buildKdsLineFeed(orders)) {
        if (!shown.showsStatus(row.item.status))
            continue;
        KdsLineFeedEntry entry =
            kdsLineFeedEntry(row, busyIds.contains(row.item.id), shown, targets.minutesFor(row.orderType));
        // Fills the timer before the entry reaches the model, so a new row does not wait for the
        // next tick to show it.
        kdsUpdateLineTimer(entry, now, skew);
        entries.append(std::move(entry));
    }
    m_model->setEntries(entries);
    // Must follow setEntries(), since body() counts the rows of the model.
    updateBody();
}

void KdsItemsViewController::tick(const QDateTime &now)
{
    if (!now.isValid())
        return;
    m_now = now;
    // Uses the clock skew of the last build, so ticks and rebuilds compute the same elapsed time.
    m_model->updateTimers(now, m_builtSkew);
}

void KdsItemsViewController::setListWidth(double width)
{
    // qFuzzyCompare does not work well against zero, and the width starts at zero, so both sides
    // are shifted by one.
    if (qFuzzyCompare(width + 1, m_listWidth + 1))
        return;
    m_listWidth = width;
    Q_EMIT metricsChanged();
}

void KdsItemsViewController::setScale(double scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    Q_EMIT metricsChanged();
}

double KdsItemsViewController::ticketColumnWidth() const
{
    return clampVw(m_listWidth, 0.22, 120 * m_scale, 260 * m_scale);
}

// Returns null for an unknown key, a line of another station or a line with a change in flight.
// The result points into the model, so callers copy what they need before anything can rebuild the
// rows.
const KdsLineFeedEntry *KdsItemsViewController::actionable(const QString &key) const
{
    const KdsLineFeedEntry *entry = m_model->find(key);
    if (!entry || entry->foreign || entry->busy)
        return nullptr;
    // The row may not show the mark yet when two taps arrive in one turn.
    if (const KdsNotifier *board = notifier(); board && board->isBusy(entry->lineId))
        return nullptr;
    return entry;
}

void KdsItemsViewController::tap(const QString &key)
{
    KdsNotifier *board = notifier();
    const KdsLineFeedEntry *entry = actionable(key);
    if (!board || !entry)
        return;
    KitchenItemStatus next = KitchenItemStatus::cooking;
    // One step per tap: pending goes to cooking, cooking to ready, and a ready line leaves without
    // a call to the store.
    switch (entry->status) {
    case KitchenItemStatus::pending: next = KitchenItemStatus::cooking; break;
    case KitchenItemStatus::cooking: next = KitchenItemStatus::ready; break;
    case KitchenItemStatus::ready: return;
    }
    // Copies: the optimistic publish rebuilds the rows before the call returns.
    const QString lineId = entry->lineId;
    const QString orderId = entry->orderId;
    (void)board->setItemStatus(lineId, orderId, next);
}

void KdsItemsViewController::longPress(const QString &key)
{
    const KdsLineFeedEntry *entry = actionable(key);
    if (!entry || !m_filtered)
        return;
    // Copied before the signal, because a receiver may cause a rebuild that replaces the entry.
    const QString orderId = entry->orderId;
    const QString lineId = entry->lineId;
    // Nothing opens for a ticket that has left the board meanwhile.
    const QList<OrderEntity> &orders = m_filtered->value();
    if (std::none_of(orders.cbegin(), orders.cend(), [&](const OrderEntity &o) { return o.id == orderId; }))
        return;
    Q_EMIT openRequested(orderId, lineId);
}

void KdsItemsViewController::retry()
{
    if (KdsNotifier *board = notifier())
        board->refreshVisible();
}
