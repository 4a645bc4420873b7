#include "KdsBoardScreenController.h"

#include "KdsBoardCardModel.h"

#include "core/async/Futures.h"
#include "core/l10n/AppLocalizations.h"
#include "core/logging/TimingMarks.h"
#include "features/kds/domain/rules/KdsBoardMetrics.h"
#include "features/kds/presentation/store/KdsBoardModels.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsSelectionNotifier.h"
#include "features/kds/presentation/store/KdsState.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

// The view probe's category: end-to-end runs count the messages shown.
Q_LOGGING_CATEGORY(lcBoardProbe, "kds.e2e.probe", QtWarningMsg)

KdsBoardScreenController::KdsBoardScreenController(QObject *parent)
    : KdsBoardViewController(parent),
      m_filtered(this, filteredOrdersProvider,
                 [this](KdsDerivedBase &filtered) {
                     connect(&filtered, &KdsDerivedBase::changed, this, [this] {
                         updatePlacement();
                         noteUnbuiltChanges();
                         Q_EMIT bodyChanged();
                     });
                 }),
      m_clock(this, kdsClockProvider,
              [this](KdsClock &clock) {
                  connect(&clock, &KdsClock::nowChanged, this, [this](const QDateTime &now) { tick(now); });
              }),
      m_selection(this, kdsSelectionProvider,
                  [this](KdsSelectionNotifier &selection) {
                      connect(&selection, &KdsSelectionNotifier::stateChanged, this,
                              &KdsBoardScreenController::selectionChanged);
                  }),
      m_cards(std::make_unique<KdsBoardCardModel>())
{
    connect(this, &KdsBoardScreenController::selectionChanged, this, [this] {
        const QStringList ids = selectedIds();
        m_cards->setSelected(QSet<QString>(ids.cbegin(), ids.cend()));
    });
    m_now = QDateTime::currentDateTime();
    updateLayout();
}

KdsBoardScreenController::~KdsBoardScreenController() = default;

QAbstractItemModel *KdsBoardScreenController::tickets() const
{
    return m_cards.get();
}

void KdsBoardScreenController::setKeyNumbers(const QHash<QString, int> &numbers)
{
    m_cards->setKeyNumbers(numbers);
}

void KdsBoardScreenController::onBoardChanged()
{
    const KdsState *board = state();

    // A board error is shown once; clearing it lets the same failure show
    // again when it happens again.
    const std::optional<QString> error = board ? board->errorMessage : std::nullopt;
    const bool fresh = error && !error->isEmpty() && error != m_lastError;
    m_lastError = error;
    if (fresh) {
        qCInfo(lcBoardProbe).noquote() << "message" << kdsCookFacingError(*error);
        Q_EMIT errorRaised(kdsCookFacingError(*error));
        QPointer<KdsNotifier> target = notifier();
        QMetaObject::invokeMethod(this, [target] {
            if (target)
                target->clearError();
        }, Qt::QueuedConnection);
    }

    const QString body = this->body();
    if (body != m_body) {
        m_body = body;
        Q_EMIT bodyChanged();
    }
    m_stale = board && board->isStale(m_now);
    Q_EMIT healthChanged();
}

void KdsBoardScreenController::onStoreChanged()
{
    // The views exist only beside a board store.
    AppContainer *from = notifier() ? container() : nullptr;
    m_cards->setSourceModel(nullptr);
    m_model.reset();
    m_filtered.follow(from);
    m_clock.follow(from);
    m_selection.follow(from);
    if (m_filtered)
        m_model = std::make_unique<KdsTicketListModel>(*m_filtered.get());
    m_cards->setSourceModel(m_model.get());
    if (m_clock)
        tick(m_clock->now());
    Q_EMIT ticketsChanged();
    Q_EMIT selectionChanged();
    updatePlacement();
    noteUnbuiltChanges();
}

void KdsBoardScreenController::tick(const QDateTime &now)
{
    if (!now.isValid())
        return;
    const QString before = timeText() + dateText();
    m_now = now;
    Q_EMIT nowChanged();
    if (timeText() + dateText() != before)
        Q_EMIT timeTextChanged();
    const KdsState *board = state();
    const bool stale = board && board->isStale(now);
    if (stale != m_stale) {
        m_stale = stale;
        Q_EMIT healthChanged();
    }
}

bool KdsBoardScreenController::stale() const
{
    return m_stale;
}

bool KdsBoardScreenController::connected() const
{
    const KdsState *board = state();
    return board && board->lastSuccessAt && !m_stale;
}

QString KdsBoardScreenController::staleText() const
{
    const KdsState *board = state();
    const QString time = board && board->lastSuccessAt ? board->lastSuccessAt->toString(QStringLiteral("HH:mm"))
                                                       : QStringLiteral("--:--");
    return AppLocalizations::tr(QStringLiteral("kds_stale_strip"), {{QStringLiteral("time"), time}});
}

QString KdsBoardScreenController::body() const
{
    const KdsState *board = state();
    if (!board || !board->lastSuccessAt) {
        if (!board || board->isLoading)
            return QStringLiteral("connecting");
        if (filteredOrders().isEmpty())
            return QStringLiteral("failed");
    }
    return filteredOrders().isEmpty() ? QStringLiteral("empty") : QStringLiteral("board");
}

void KdsBoardScreenController::setSection(const QString &section)
{
    if (section != QLatin1String("orders") && section != QLatin1String("items"))
        return;
    if (section == m_section || selectionActive())
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

QList<OrderEntity> KdsBoardScreenController::filteredOrders() const
{
    return m_filtered ? m_filtered->value() : QList<OrderEntity>();
}

void KdsBoardScreenController::setBoardWidth(double width)
{
    if (qFuzzyCompare(width + 1, m_boardWidth + 1))
        return;
    m_boardWidth = width;
    updateLayout();
}

void KdsBoardScreenController::setScale(double scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    updateLayout();
}

// Cards stand on whole pixels: the software renderer repaints what a card
// leaves uncovered, and a card edge inside a pixel leaves a one-pixel sliver
// along every card, cutting each repaint of the board into hundreds of pieces.
double KdsBoardScreenController::columnWidth() const
{
    const double free = m_boardWidth - 2 * m_inset - (m_columns - 1) * m_gap;
    return std::max(0.0, std::floor(free / m_columns));
}

double KdsBoardScreenController::columnX(int column) const
{
    return std::round(m_inset + column * (columnWidth() + m_gap));
}

void KdsBoardScreenController::updateLayout()
{
    m_inset = m_scale * clampVw(m_boardWidth, 0.01, 10, 16);
    m_gap = m_scale * clampVw(m_boardWidth, 0.005, 6, 10);
    const int columns = autoFillColumns(m_boardWidth - 2 * m_inset, m_gap, m_scale * 300);
    m_columns = columns;
    Q_EMIT layoutChanged();
    // A new width moves every card, whether the column count changed or not.
    updatePlacement();
}

void KdsBoardScreenController::updatePlacement()
{
    const QList<OrderEntity> orders = filteredOrders();
    const auto placed = balanceColumns(orders, m_columns, [this](const OrderEntity &order) {
        return kdsTicketHeightEstimate(order, m_scale);
    });
    m_column.clear();
    m_columnIds.clear();
    QHash<QString, double> estimates;
    for (int c = 0; c < placed.size(); ++c) {
        QStringList ids;
        for (const OrderEntity &order : placed[c]) {
            m_column.insert(order.id, c);
            estimates.insert(order.id, kdsTicketHeightEstimate(order, m_scale));
            ids << order.id;
        }
        m_columnIds << ids;
    }
    // Heights of tickets that left the board are forgotten.
    for (auto it = m_heights.begin(); it != m_heights.end();) {
        if (m_column.contains(it.key()))
            ++it;
        else
            it = m_heights.erase(it);
    }
    m_estimateAtRelease.removeIf([this](const auto &it) { return !m_column.contains(it.key()); });
    m_estimates = estimates;
    m_tops.clear();
    double bottom = 0;
    for (const QStringList &ids : std::as_const(m_columnIds)) {
        double y = m_inset;
        for (const QString &id : ids) {
            m_tops.insert(id, std::round(y));
            y += placedHeight(id, estimates.value(id)) + m_gap;
        }
        bottom = std::max(bottom, y);
    }
    m_contentHeight = std::max(bottom, m_inset) + m_inset;
    QHash<QString, QPointF> places;
    for (auto it = m_tops.cbegin(); it != m_tops.cend(); ++it)
        places.insert(it.key(), QPointF(columnX(m_column.value(it.key())), it.value()));
    m_cards->setPlaces(places);
    Q_EMIT placementChanged();
    updateBuilt();
}

double KdsBoardScreenController::placedHeight(const QString &orderId, double estimate) const
{
    const auto measured = m_heights.constFind(orderId);
    if (measured == m_heights.cend())
        return estimate;
    const auto released = m_estimateAtRelease.constFind(orderId);
    if (released == m_estimateAtRelease.cend() || m_built.contains(orderId))
        return *measured;
    return std::max(1.0, *measured + estimate - *released);
}

void KdsBoardScreenController::setViewTop(double top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    Q_EMIT viewChanged();
    updateBuilt();
}

void KdsBoardScreenController::setViewHeight(double height)
{
    if (height == m_viewHeight)
        return;
    m_viewHeight = height;
    Q_EMIT viewChanged();
    updateBuilt();
}

// A card costs a hundred items and a few hundred kilobytes; a busy board
// builds only the cards in view and a little either side, and, once the
// view moves, half a screen ahead the way it goes, so that a flick finds the
// next cards ready; a board only watched holds the view's cards alone. A
// built card is let go only two screens out, so one at the edge is not built
// again at every scroll step, and a board scrolled back finds its cards.
namespace {

// How far beyond the view cards are built, and kept once built, in screens.
constexpr double kNearScreens = 0.15;
constexpr double kAheadScreens = 0.5;
constexpr double kKeptScreens = 2.0;

} // namespace

void KdsBoardScreenController::updateBuilt()
{
    if (m_building) {
        // A card built just now reported its height and moved the others.
        m_buildAgain = true;
        return;
    }
    const QScopedValueRollback<bool> building(m_building, true);
    do {
        m_buildAgain = false;
        // Before the view has a height, a tall screen's worth is assumed.
        const double screen = m_viewHeight > 0 ? m_viewHeight : 1080 * m_scale;
        const double moved = m_viewTop - m_builtForTop;
        if (moved != 0)
            m_heading = moved > 0 ? 1 : -1;
        // A jump (a key, scroll-into-view) builds every card near its view at
        // once, as their real heights move the view's neighbours; a scroll's
        // small steps build the cards ahead between frames.
        const bool jumped = std::abs(moved) > kAheadScreens * screen;
        m_builtForTop = m_viewTop;
        const double below = (m_heading > 0 ? kAheadScreens : kNearScreens) * screen;
        const double above = (m_heading < 0 ? kAheadScreens : kNearScreens) * screen;
        const double kept = kKeptScreens * screen;
        QSet<QString> built;
        QSet<QString> inView;
        for (auto it = m_tops.cbegin(); it != m_tops.cend(); ++it) {
            const bool wasBuilt = m_built.contains(it.key());
            const double top = it.value();
            const double bottom = top + heightOf(it.key());
            const auto within = [&](double up, double down) {
                return bottom >= m_viewTop - up && top <= m_viewTop + screen + down;
            };
            if (within(wasBuilt ? kept : above, wasBuilt ? kept : below))
                built.insert(it.key());
            if (within(0, 0))
                inView.insert(it.key());
        }
        // First: a card built for the view now is built in this frame.
        m_cards->setInView(jumped ? built : inView);
        m_inSight = inView;
        for (const QString &id : std::as_const(m_built))
            if (!built.contains(id))
                m_estimateAtRelease.insert(id, m_estimates.value(id));
        m_built = built;
        m_cards->setBuilt(built);
    } while (m_buildAgain);
}

void KdsBoardScreenController::noteUnbuiltChanges()
{
    if (!TimingMarks::enabled())
        return;
    // A ticket out of sight takes its change at once, as a card scrolled out
    // of sight does, whether it has no card or one still being built ahead
    // between frames (no frame draws that); a card in sight notes its own.
    QHash<QString, int> versions;
    for (const OrderEntity &order : filteredOrders()) {
        versions.insert(order.id, order.version);
        if (!m_inSight.contains(order.id) && m_notedVersions.value(order.id, -1) != order.version)
            TimingMarks::note(order.id + QLatin1Char('@') + QString::number(order.version), false);
    }
    m_notedVersions = versions;
}

int KdsBoardScreenController::columnOf(const QString &orderId) const
{
    return m_column.value(orderId, 0);
}

double KdsBoardScreenController::xOf(const QString &orderId) const
{
    return columnX(columnOf(orderId));
}

double KdsBoardScreenController::yOf(const QString &orderId) const
{
    return m_tops.value(orderId, m_inset);
}

void KdsBoardScreenController::setCardHeight(const QString &orderId, double height)
{
    if (height <= 0 || qFuzzyCompare(m_heights.value(orderId, -1) + 1, height + 1))
        return;
    m_heights.insert(orderId, height);
    if (m_column.contains(orderId))
        updatePlacement();
}

namespace {

void polishTree(QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        polishTree(child);
    item->ensurePolished();
}

} // namespace

void KdsBoardScreenController::layOutNow(QQuickItem *card) const
{
    // Children first: a column's height comes from its rows' heights.
    if (card)
        polishTree(card);
}

double KdsBoardScreenController::heightOf(const QString &orderId) const
{
    return placedHeight(orderId, m_estimates.value(orderId));
}

QVariantList KdsBoardScreenController::columnIds() const
{
    QVariantList result;
    for (const QStringList &ids : m_columnIds)
        result.append(ids);
    return result;
}

bool KdsBoardScreenController::selectionActive() const
{
    return m_selection && m_selection->active();
}

QStringList KdsBoardScreenController::selectedIds() const
{
    return m_selection ? m_selection->selectedIds() : QStringList();
}

bool KdsBoardScreenController::isSelected(const QString &orderId) const
{
    return m_selection && m_selection->contains(orderId);
}

void KdsBoardScreenController::enterSelection(const QString &orderId)
{
    if (m_selection)
        m_selection->enter(orderId);
}

void KdsBoardScreenController::toggleSelection(const QString &orderId)
{
    if (m_selection)
        m_selection->toggle(orderId);
}

void KdsBoardScreenController::selectAll()
{
    if (!m_selection)
        return;
    QStringList ids;
    for (const OrderEntity &order : filteredOrders())
        ids << order.id;
    m_selection->selectAll(ids);
}

void KdsBoardScreenController::exitSelection()
{
    if (m_selection)
        m_selection->exit();
}

void KdsBoardScreenController::applyBulk(const QString &statusName)
{
    KdsNotifier *board = notifier();
    if (!board || !m_selection)
        return;
    std::optional<OrderStatus> status;
    for (OrderStatus s : kAllOrderStatuses) {
        if (name(s) == statusName)
            status = s;
    }
    const QStringList ids = m_selection->selectedIds();
    if (!status || ids.isEmpty())
        return;
    m_selection->exit();
    whenDone(board->bulkChangeStatus(ids, *status), this, [this](QFuture<BulkStatusResultDto> finished) {
        // A failure needs no message: the following refreshes show the server's view.
        if (failureOf(finished))
            return;
        const BulkStatusResultDto answer = finished.result();
        const int total = int(answer.results.size());
        const int ok = int(std::count_if(answer.results.cbegin(), answer.results.cend(),
                                         [](const BulkStatusItemResultDto &r) { return r.ok; }));
        if (ok < total)
            Q_EMIT bulkPartial(ok, total);
    });
}

void KdsBoardScreenController::retry()
{
    if (KdsNotifier *board = notifier())
        board->refreshVisible();
}

void KdsBoardScreenController::applyLineStatus(const QString &itemId, const QString &orderId,
                                               const QString &status, int units)
{
    if (KdsNotifier *board = notifier())
        board->setItemStatusWire(itemId, orderId, status, units);
}

double KdsBoardScreenController::barHeight(double screenHeight) const
{
    return clampVh(screenHeight);
}
