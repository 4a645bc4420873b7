/*
 * Drives the board by keys: it keeps a cursor on one ticket, moves it and applies the pressed
 * action to that ticket. handle() is the entry; ticket keys pass through wake(), which shows a
 * hidden cursor and often uses up the press. The cursor is a ticket id plus its last column and
 * top, so that followBoard() can pick a neighbour when the ticket leaves. Scrolling is requested
 * by signal, while the view's position comes in through setViewTop() and setViewHeight(), which
 * also renumber the tickets in view.
 */
#include "KdsBoardKeys.h"

#include "core/async/Scheduler.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

KdsBoardKeys::KdsBoardKeys(QObject *parent) : KdsBoardViewController(parent) {}

KdsBoardKeys::~KdsBoardKeys() = default;

void KdsBoardKeys::setBoard(KdsBoardScreenController *board)
{
    if (board == m_board)
        return;
    // Without this the old board's placement changes would still move the cursor.
    if (m_board)
        disconnect(m_board, nullptr, this, nullptr);
    m_board = board;
    if (m_board) {
        connect(m_board, &KdsBoardScreenController::placementChanged, this, &KdsBoardKeys::followBoard);
        rememberPlace();
    }
    Q_EMIT boardChanged();
}

void KdsBoardKeys::setViewTop(double top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    Q_EMIT viewChanged();
    if (m_visible)
        renumber();
}

void KdsBoardKeys::setViewHeight(double height)
{
    if (height == m_viewHeight)
        return;
    m_viewHeight = height;
    Q_EMIT viewChanged();
    if (m_visible)
        renumber();
}

QStringList KdsBoardKeys::readingOrder() const
{
    // Runs down each column, then on to the next; the ticket numbers follow this order.
    QStringList ids;
    if (m_board) {
        for (const QStringList &column : m_board->columnLists())
            ids << column;
    }
    return ids;
}

double KdsBoardKeys::heightOf(const QString &orderId) const
{
    return m_board ? m_board->heightOf(orderId) : 0;
}

QStringList KdsBoardKeys::ticketsInView() const
{
    const QStringList all = readingOrder();
    // Until the view has a height, every ticket counts as in view.
    if (!m_board || m_viewHeight <= 0)
        return all;
    QStringList ids;
    for (const QString &id : all) {
        // Overlap counts, touching edges do not: with the view at 100, a card at 40 is out when 60
        // high and in when 61.
        const double top = m_board->yOf(id);
        if (top + heightOf(id) > m_viewTop && top < m_viewTop + m_viewHeight)
            ids << id;
    }
    return ids;
}

int KdsBoardKeys::numberOf(const QString &orderId) const
{
    // The tenth and later tickets get 0, the same as a ticket out of view.
    const int index = int(ticketsInView().indexOf(orderId));
    return index >= 0 && index < 9 ? index + 1 : 0;
}

void KdsBoardKeys::renumber()
{
    QHash<QString, int> numbers;
    if (m_visible) {
        const QStringList inView = ticketsInView();
        for (int i = 0; i < inView.size() && i < 9; ++i)
            numbers.insert(inView[i], i + 1);
    }
    if (numbers == m_numbers)
        return;
    m_numbers = numbers;
    if (m_board)
        m_board->setKeyNumbers(m_numbers);
}

// Returns true when the key is used up, even if it changed nothing. Undo, home and all-day work in
// any section; the rest need the orders section.
bool KdsBoardKeys::handle(const QString &action, int key)
{
    const bool onOrders = m_board && m_board->section() == QLatin1String("orders");
    if (action == QLatin1String("undo")) {
        restartHideTimer();
        Q_EMIT undoRequested();
        return true;
    }
    if (action == QLatin1String("home")) {
        Q_EMIT homeRequested();
        return true;
    }
    if (action == QLatin1String("allDay")) {
        restartHideTimer();
        Q_EMIT allDayRequested();
        return true;
    }
    if (!onOrders)
        return false;
    if (action.startsWith(QLatin1String("ticket"))) {
        bool ok = false;
        // Skips the six letters of "ticket", so "ticket3" gives 3.
        const int number = action.mid(6).toInt(&ok);
        if (!ok)
            return false;
        wake();
        return jumpTo(number);
    }
    if (action == QLatin1String("up") || action == QLatin1String("down") || action == QLatin1String("left")
        || action == QLatin1String("right")) {
        if (!wake())
            moveCursor(action);
        return true;
    }
    // A ticket scrolled out of sight (by touch) is brought back first: a key
    // never changes a ticket the cook cannot see.
    if (action == QLatin1String("bump")) {
        if (isBounce(key))
            return true;
        // The order matters: when wake() or bringBack() returns true the press is used up, so the
        // step waits until the cursor is showing and its ticket is in view.
        if (!wake() && !bringBack())
            nextStep();
        return true;
    }
    if (action == QLatin1String("menu")) {
        if (isBounce(key))
            return true;
        // The id goes out as a copy, since a listener may move the cursor while still reading it.
        if (!wake() && !bringBack() && !m_cursorId.isEmpty())
            Q_EMIT menuRequested(QString(m_cursorId));
        return true;
    }
    return false;
}

bool KdsBoardKeys::moveCursor(const QString &action)
{
    if (!m_board)
        return false;
    const QList<QStringList> &columns = m_board->columnLists();
    int column = -1;
    int row = -1;
    for (int c = 0; c < columns.size() && column < 0; ++c) {
        row = int(columns[c].indexOf(m_cursorId));
        if (row >= 0)
            column = c;
    }
    if (column < 0)
        return false;
    // Skips empty columns and gives -1 past either end, so the cursor does not wrap. With column 1
    // empty, down from the last card of column 0 lands on the first of column 2.
    const auto nextColumn = [&](int from, int step) {
        for (int c = from + step; c >= 0 && c < columns.size(); c += step)
            if (!columns[c].isEmpty())
                return c;
        return -1;
    };
    QString target;
    if (action == QLatin1String("down")) {
        if (row + 1 < columns[column].size())
            target = columns[column][row + 1];
        else if (const int c = nextColumn(column, 1); c >= 0)
            target = columns[c].first();
    } else if (action == QLatin1String("up")) {
        if (row > 0)
            target = columns[column][row - 1];
        else if (const int c = nextColumn(column, -1); c >= 0)
            target = columns[c].last();
    } else {
        // Sideways: the card of the next column nearest in height.
        const int c = nextColumn(column, action == QLatin1String("right") ? 1 : -1);
        if (c >= 0) {
            // Middles are compared, not tops: from a middle of 200, cards with middles at 150 and
            // 260 are 50 and 60 away, so the first is taken. On a tie the earlier card stays.
            const double middle = m_board->yOf(m_cursorId) + heightOf(m_cursorId) / 2;
            double best = std::numeric_limits<double>::max();
            for (const QString &id : columns[c]) {
                const double distance = std::abs(m_board->yOf(id) + heightOf(id) / 2 - middle);
                if (distance < best) {
                    best = distance;
                    target = id;
                }
            }
        }
    }
    if (target.isEmpty())
        return false;
    placeCursor(target);
    return true;
}

bool KdsBoardKeys::jumpTo(int number)
{
    const QStringList inView = ticketsInView();
    // A number with no ticket is still used up but moves nothing.
    if (number < 1 || number > inView.size())
        return true;
    placeCursor(inView.at(number - 1));
    return true;
}

void KdsBoardKeys::nextStep()
{
    KdsNotifier *store = notifier();
    if (!store || !m_board || m_cursorId.isEmpty())
        return;
    // A copy: the step may move the cursor (its ticket leaves) while the
    // store still reads the id.
    const QString orderId = m_cursorId;
    // While a selection is active, the key toggles this ticket in it instead of moving the order
    // on.
    if (m_board->selectionActive()) {
        m_board->toggleSelection(orderId);
        return;
    }
    const OrderEntity *order = store->findOrder(orderId);
    if (!order)
        return;
    // The same single step as the card's own controls: a stop is acknowledged;
    // otherwise start, finish, or serve (a ready ticket leaves the board).
    if (m_handsOver && !order->hasStopContent()) {
        // In this mode the step is left to whoever handles the signal; stops do not come here and
        // are acknowledged below.
        Q_EMIT handOverRequested(orderId);
        return;
    }
    if (order->hasStopContent())
        (void)store->acknowledgeStop(orderId);
    else
        (void)store->bumpOrder(orderId);
}

bool KdsBoardKeys::bringBack()
{
    // Also false when there is no cursor; nextStep() and the menu branch check for that
    // themselves.
    if (m_cursorId.isEmpty() || ticketsInView().contains(m_cursorId))
        return false;
    reveal();
    return true;
}

void KdsBoardKeys::placeCursor(const QString &orderId)
{
    if (orderId != m_cursorId) {
        m_cursorId = orderId;
        Q_EMIT cursorChanged();
    }
    rememberPlace();
    // Runs even when the cursor stays put, so jumping to a half-hidden ticket still scrolls to it.
    reveal();
}

// True means this press made the cursor appear; the arrow, bump and menu keys then skip their own
// action. With the cursor already showing, it just restarts the hide timer.
bool KdsBoardKeys::wake()
{
    restartHideTimer();
    if (m_visible)
        return false;
    m_visible = true;
    const QStringList inView = ticketsInView();
    // Back on the ticket it was on, when that one is still in view.
    if (!inView.contains(m_cursorId))
        m_cursorId = inView.value(0, readingOrder().value(0));
    rememberPlace();
    Q_EMIT cursorChanged();
    renumber();
    reveal();
    return true;
}

void KdsBoardKeys::hide()
{
    m_hideTimer.reset();
    if (!m_visible)
        return;
    // The id is kept, so wake() can return to the same ticket.
    m_visible = false;
    Q_EMIT cursorChanged();
    renumber();
}

std::shared_ptr<Scheduler> KdsBoardKeys::scheduler() const
{
    if (!container())
        return nullptr;
    // Reading the provider may throw; without a scheduler no hide timer or new bounce window
    // starts, but keys still work.
    try {
        return container()->read(schedulerProvider);
    } catch (const KdsException &) {
        return nullptr;
    }
}

bool KdsBoardKeys::isBounce(int key)
{
    // A repeat of the same key inside the window is dropped and does not extend it; another key
    // passes at once and takes over the window.
    if (m_bounceWindow && m_bounceWindow->isActive() && key == m_bounceKey)
        return true;
    m_bounceKey = key;
    // Even a press that only showed the cursor opens the window: its bounce
    // must not bump the ticket the cursor just landed on.
    if (const std::shared_ptr<Scheduler> clock = scheduler())
        m_bounceWindow = clock->startOneShot(kBounceWindow, [] {});
    return false;
}

void KdsBoardKeys::restartHideTimer()
{
    m_hideTimer.reset();
    const std::shared_ptr<Scheduler> scheduler = this->scheduler();
    if (!scheduler)
        return;
    m_hideTimer = scheduler->startOneShot(kHideAfter, [this] {
        // Dropped on the next turn: the timer must not die inside its own callback.
        QMetaObject::invokeMethod(this, [this] { hide(); }, Qt::QueuedConnection);
    });
}

void KdsBoardKeys::followBoard()
{
    const QStringList order = readingOrder();
    if (!m_cursorId.isEmpty() && !order.contains(m_cursorId)) {
        // The ticket left (bumped, served): the cursor takes the one that now
        // stands nearest to where it stood, so the next bump needs no move.
        m_cursorId = nearestTo(m_cursorColumn, m_cursorTop);
        Q_EMIT cursorChanged();
        if (m_visible)
            reveal();
    }
    // Refreshed on each placement change, because the search above needs the place the ticket had
    // before it left.
    rememberPlace();
    if (m_visible)
        renumber();
}

QString KdsBoardKeys::nearestTo(int column, double top) const
{
    if (!m_board)
        return QString();
    const QList<QStringList> &columns = m_board->columnLists();
    // The same column, else the nearest one that holds a ticket.
    int chosen = -1;
    // Widens outwards from the old column, left before right: with column 2 empty and 1 and 3
    // filled, 1 is chosen.
    for (int distance = 0; distance < columns.size() && chosen < 0; ++distance) {
        for (int c : {column - distance, column + distance})
            if (chosen < 0 && c >= 0 && c < columns.size() && !columns[c].isEmpty())
                chosen = c;
    }
    if (chosen < 0)
        return QString();
    QString best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const QString &id : columns[chosen]) {
        const double distance = std::abs(m_board->yOf(id) - top);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = id;
        }
    }
    return best;
}

void KdsBoardKeys::rememberPlace()
{
    if (!m_board || m_cursorId.isEmpty())
        return;
    m_cursorColumn = m_board->columnOf(m_cursorId);
    m_cursorTop = m_board->yOf(m_cursorId);
}

void KdsBoardKeys::reveal()
{
    if (!m_board || m_cursorId.isEmpty() || m_viewHeight <= 0)
        return;
    const double margin = m_board->inset();
    const double top = m_board->yOf(m_cursorId) - margin;
    const double bottom = m_board->yOf(m_cursorId) + heightOf(m_cursorId) + margin;
    // With the view at 0 and 600 high and a margin of 10, a card at 500 that is 200 high spans 490
    // to 710 and asks for 110. For one 800 high the bottom would ask for 710, so min() picks 490
    // and its top edge stays visible.
    if (top < m_viewTop)
        Q_EMIT scrollRequested(top);
    else if (bottom > m_viewTop + m_viewHeight)
        Q_EMIT scrollRequested(std::min(top, bottom - m_viewHeight));
}
