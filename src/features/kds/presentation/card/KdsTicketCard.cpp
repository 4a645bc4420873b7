/*
 * Turns one order of the board state into the texts, line blocks, colours and timer a ticket card
 * draws. A new order id and the board, settings and language hooks lead to recompute(), which
 * copies the order into m_order, fills the derived fields and ends in updateTick(); a new time
 * goes to updateTick() alone. The text getters work from m_order and the settings on each call.
 * Footer, menu and cancellation actions go to the store and leave m_order as it is: the card
 * changes when the board state does.
 */
#include "KdsTicketCard.h"
#include "KdsCardSight.h"

#include "core/l10n/AppLocalizations.h"
#include "core/logging/TimingMarks.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"
#include "features/kds/domain/rules/KdsBoardViews.h"
#include "features/kds/domain/rules/KdsLineRules.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsState.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

QString textOf(const std::optional<QString> &value)
{
    // An absent value and one of blanks both come out empty, so callers need a single isEmpty()
    // test.
    return value.value_or(QString()).trimmed();
}

QString l10n(const char *key, const TrArgs &args = {})
{
    return AppLocalizations::tr(QString::fromLatin1(key), args);
}

QVariantMap lineView(const OrderItemEntity &line, bool late, bool insideCombo, bool busy)
{
    QString qty;
    // The count is split while a line is partly ready: 2 of 3 gives "2/3", while 0 or 3 of 3 falls
    // through to the plain amount.
    if (line.readyQuantity > 0 && line.readyQuantity < line.quantity)
        qty = QStringLiteral("%1/%2").arg(line.readyQuantity).arg(line.quantity);
    else
        qty = kdsQuantitySquare(line.unit, line.amount);

    QStringList tags;
    if (kdsShowsAddedTag(line, late))
        tags << l10n("kds_item_added");
    if (line.unfiredQuantity() > 0)
        tags << l10n("kds_item_unfired", {{QStringLiteral("count"), QString::number(line.unfiredQuantity())}});
    if (line.routing == KdsRouting::other)
        tags << l10n("kds_item_foreign");
    if (line.takeaway)
        tags << l10n("kds_item_takeaway");
    // Inside a combo block the heading already names the combo; a line drawn outside one carries
    // the name as a tag, or the general word when the name is blank.
    if (!insideCombo && line.comboInstanceId) {
        const QString combo = textOf(line.comboName);
        tags << (combo.isEmpty() ? l10n("kds_item_combo") : combo);
    }

    const bool foreign = line.routing == KdsRouting::other;
    return QVariantMap{
        {QStringLiteral("id"), line.id},
        {QStringLiteral("name"), line.productName},
        {QStringLiteral("qty"), qty},
        {QStringLiteral("qtyColor"), QColor::fromRgba(kdsStatusPalette(line.status).accent)},
        {QStringLiteral("status"), wire(line.status)},
        {QStringLiteral("struck"), line.status == KitchenItemStatus::ready},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("note"), textOf(line.notes)},
        {QStringLiteral("modifiers"), line.modifiers.value_or(QStringList())},
        {QStringLiteral("foreign"), foreign},
        {QStringLiteral("busy"), busy},
        {QStringLiteral("tappable"), !foreign && !busy},
    };
}

} // namespace

KdsTicketCard::KdsTicketCard(QObject *parent) : KdsBoardViewController(parent) {}

void KdsTicketCard::setOrderId(const QString &orderId)
{
    if (orderId == m_orderId)
        return;
    m_orderId = orderId;
    // Sent before the recompute: a handler that reads the ticket here still gets the old order,
    // and contentChanged announces the new one.
    Q_EMIT orderIdChanged();
    recompute(true);
}

void KdsTicketCard::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
    // Time moves the timer and the band but not the lines, so a tick skips the rebuild.
    updateTick();
}

void KdsTicketCard::onBoardChanged()
{
    recompute(false);
}

void KdsTicketCard::onSettingsChanged()
{
    // Forced, since settings change what is drawn of an order that itself compares equal.
    recompute(true);
}

void KdsTicketCard::onTextsChanged()
{
    // Tags and combo titles sit in the blocks as finished text, so a language change has to
    // rebuild them.
    recompute(true);
}

void KdsTicketCard::noteTiming(const std::optional<OrderEntity> &before)
{
    // The card this belongs to. A board draws only the cards in sight, so the
    // frame that first draws a card coming into sight is noted as well.
    auto *item = qobject_cast<QQuickItem *>(parent());
    if (item && !std::exchange(m_timingWatched, true)) {
        const auto cameIntoSight = [this, item] {
            if (m_order && !KdsCardSight::visiblePart(item).isEmpty())
                TimingMarks::note(m_order->id + QLatin1Char('@') + QString::number(m_order->version));
        };
        // Hiding or fading an ancestor hides the card too, so the whole parent chain is watched,
        // as it stands at this first call.
        for (QQuickItem *p = item; p; p = p->parentItem()) {
            connect(p, &QQuickItem::visibleChanged, this, cameIntoSight);
            connect(p, &QQuickItem::opacityChanged, this, cameIntoSight);
        }
    }
    if (!m_order)
        return;
    QStringList changedLines;
    // A line counts as changed when no equal copy was in the old order: with A and B before and A
    // and an edited B now, B alone is listed. A removed line adds nothing, and an empty list makes
    // showsChange() go by the card.
    for (const OrderItemEntity &line : m_order->items)
        if (!before || !before->items.contains(line))
            changedLines << line.id;
    const bool drawn = !item || KdsCardSight::showsChange(item, changedLines);
    TimingMarks::note(m_order->id + QLatin1Char('@') + QString::number(m_order->version), drawn);
    // A change that looks the same on the card (a line from waiting to
    // cooking keeps its colour) asks for no frame; one is asked for here so
    // that the note is timed by the frame that shows the card as it now is.
    if (drawn && item && item->window())
        item->window()->update();
}

int KdsTicketCard::targetMinutes() const
{
    const KdsState *board = state();
    if (!board || !m_order)
        return KdsTargetsDto::kDefaultMinutes;
    return board->targets.minutesFor(m_order->orderType);
}

void KdsTicketCard::recompute(bool force)
{
    const KdsState *board = state();
    const OrderEntity *found = board ? board->findOrder(m_orderId) : nullptr;
    // A copy, so the card can compare it with the next state and keep drawing from it after the
    // store has replaced its orders.
    std::optional<OrderEntity> next = found ? std::optional<OrderEntity>(*found) : std::nullopt;

    QStringList busy;
    if (next && board) {
        for (const OrderItemEntity &line : next->items) {
            // Narrowed to this ticket's lines, so a busy line on another ticket does not get this
            // card past the comparison below.
            if (board->busyItemIds.contains(line.id))
                busy << line.id;
        }
    }
    // An unchanged ticket costs one comparison: most refreshes change nothing.
    if (!force && next == m_order && busy == m_busy)
        return;
    // The old order is kept for noteTiming(), which finds the changed lines against it; next is
    // moved from and must not be read after this.
    std::optional<OrderEntity> before = std::exchange(m_order, std::move(next));
    m_busy = busy;
    if (TimingMarks::enabled())
        noteTiming(before);

    QVariantList blocks;
    QVariantList cancellations;
    // Emptied first, so a ticket that left the board ends as a card without lines, counts or
    // cancellations.
    m_addedCount = 0;
    m_progress = {0, 0};
    m_visible.clear();
    if (m_order) {
        m_visible = visibleItemsFor(*m_order, settings());
        // Late additions are judged on all items of the order, hidden ones included; progress and
        // the added count cover the visible lines.
        const QSet<QString> late = kdsLateAdditionIds(m_order->items);
        m_progress = kdsDrawnProgress(m_visible);
        m_addedCount = kdsPendingAdditionCount(m_visible, late);
        for (const KdsCardBlock &block : kdsGroupComboLines(m_visible)) {
            const bool combo = block.comboInstanceId.has_value();
            QVariantList lines;
            for (const OrderItemEntity &line : block.items)
                lines.append(lineView(line, late.contains(line.id), combo, m_busy.contains(line.id)));
            QString title;
            if (combo) {
                title = l10n("kds_item_combo");
                const QString name = textOf(block.comboName);
                if (!name.isEmpty())
                    title += QStringLiteral(" · ") + name;
            }
            blocks.append(QVariantMap{
                {QStringLiteral("combo"), combo},
                {QStringLiteral("comboId"), block.comboInstanceId.value_or(QString())},
                {QStringLiteral("title"), title},
                {QStringLiteral("lines"), lines},
            });
        }
        for (const KdsCancellationEntity &c : m_order->liveCancellations()) {
            QString text = kdsAmountLabel(c.unit, c.amount) + QStringLiteral("  ") + c.productName;
            const QString variant = textOf(c.variantName);
            if (!variant.isEmpty())
                text += QStringLiteral(" (") + variant + QLatin1Char(')');
            cancellations.append(QVariantMap{
                {QStringLiteral("id"), c.id},
                {QStringLiteral("text"), text},
                {QStringLiteral("reason"), textOf(c.reason)},
            });
        }
    }
    // A change outside the lines, such as a new order note, sends contentChanged alone;
    // blocksChanged follows when lines or cancellations differ or the rebuild was forced.
    const bool blocksDiffer = force || blocks != m_blocks || cancellations != m_cancellations;
    m_blocks = blocks;
    m_cancellations = cancellations;
    Q_EMIT contentChanged();
    if (blocksDiffer)
        Q_EMIT blocksChanged();
    updateTick();
}

void KdsTicketCard::updateTick()
{
    QString timer;
    QColor band = QColor::fromRgba(kdsBandBlue);
    KdsBandTone tone = KdsBandTone::normal;
    if (m_order) {
        // Until a valid time is set the machine's clock stands in; kdsElapsed() is given the
        // board's clock skew with either.
        const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
        const KdsState *board = state();
        const auto elapsed = kdsElapsed(m_order->firedAt, now, board ? board->clockSkew : std::chrono::microseconds{0});
        const int target = targetMinutes();
        timer = kdsTimerLabel(elapsed, target);
        band = QColor::fromRgba(kdsTicketPhase(elapsed, *m_order, target).bandColor);
        tone = kdsBandTone(elapsed, *m_order, target);
    }
    const QString toneName = kdsBandToneName(tone);
    // Compared as finished values, so a tick that ends in the same label, colour and tone wakes no
    // binding.
    if (timer == m_timerText && band == m_bandColor && toneName == m_bandTone)
        return;
    m_timerText = timer;
    m_bandColor = band;
    m_bandTone = toneName;
    Q_EMIT tickChanged();
}

QString KdsTicketCard::status() const
{
    return m_order ? name(m_order->status) : QString();
}

QString KdsTicketCard::serviceIcon() const
{
    if (!m_order)
        return QString();
    switch (m_order->orderType) {
    case OrderType::delivery: return QStringLiteral("delivery_dining");
    case OrderType::takeaway: return QStringLiteral("takeout_dining");
    case OrderType::dineIn: break;
    }
    return QStringLiteral("restaurant");
}

QString KdsTicketCard::sourceLabel() const
{
    if (!m_order)
        return QString();
    switch (m_order->source) {
    case OrderSource::uzumTezkor: return l10n("kds_source_uzum");
    case OrderSource::telegram: return l10n("kds_source_telegram");
    case OrderSource::yandexEats: return l10n("kds_source_yandex");
    case OrderSource::own: break;
    }
    return QString();
}

QString KdsTicketCard::metaText() const
{
    if (!m_order)
        return QString();
    const KdsBoardSettings &s = settings();
    // Each part needs its setting and a value that is not blank. With a place and 3 guests but no
    // label or customer, two parts are joined by one dot; a guest count of 0 or none is left out.
    QStringList parts;
    if (s.showPlace) {
        const QString place = textOf(kdsPlaceOf(*m_order));
        if (!place.isEmpty())
            parts << place;
    }
    if (s.showLabel && !textOf(m_order->label).isEmpty())
        parts << textOf(m_order->label);
    if (s.showGuestCount && m_order->guestCount.value_or(0) > 0)
        parts << l10n("kds_guests", {{QStringLiteral("count"), QString::number(*m_order->guestCount)}});
    if (s.showCustomer && !textOf(m_order->customerName).isEmpty())
        parts << textOf(m_order->customerName);
    return parts.join(QStringLiteral("  ·  "));
}

QString KdsTicketCard::progressText() const
{
    if (m_progress.second < 1)
        return QString();
    return l10n("done_items", {{QStringLiteral("done"), QString::number(m_progress.first)},
                             {QStringLiteral("total"), QString::number(m_progress.second)}});
}

QString KdsTicketCard::waiterText() const
{
    if (!m_order || !settings().showWaiter)
        return QString();
    return textOf(m_order->waiterName);
}

bool KdsTicketCard::hasMetaRow() const
{
    // Asks the finished texts, not the fields, so settings that hide their parts can also take the
    // row away.
    return !metaText().isEmpty() || !progressText().isEmpty() || !waiterText().isEmpty();
}

QString KdsTicketCard::stopReason() const
{
    return m_order ? textOf(m_order->stopReason) : QString();
}

QString KdsTicketCard::note() const
{
    if (!m_order || !settings().showNote)
        return QString();
    return textOf(m_order->notes);
}

QString KdsTicketCard::addedText() const
{
    return l10n("kds_added_badge", {{QStringLiteral("count"), QString::number(m_addedCount)}});
}

QString KdsTicketCard::footer() const
{
    if (!m_order)
        return QString();
    // The advance does not depend on the time: any instant gives it.
    const auto advance = kdsTicketPhase(std::chrono::microseconds{0}, *m_order, targetMinutes()).advance;
    // Order decides here: a stop to acknowledge comes before payment, and paid before frozen. An
    // order both paid and frozen, with no step to take, gives paidHint; an unpaid one at the serve
    // step gives frozenHint or nothing.
    if (advance == KdsTicketAdvance::acknowledgeStop)
        return QStringLiteral("acknowledgeStop");
    if (advance == KdsTicketAdvance::serve && m_order->paid)
        return QStringLiteral("serve");
    if (m_order->paid)
        return QStringLiteral("paidHint");
    if (m_order->frozen)
        return QStringLiteral("frozenHint");
    return QString();
}

QString KdsTicketCard::footerText() const
{
    const QString kind = footer();
    if (kind == QLatin1String("serve"))
        return l10n("btn_given");
    if (kind == QLatin1String("acknowledgeStop"))
        return l10n("btn_ack_stop");
    if (kind == QLatin1String("paidHint"))
        return l10n("kds_paid_hint");
    if (kind == QLatin1String("frozenHint"))
        return l10n("kds_frozen_hint");
    return QString();
}

void KdsTicketCard::runFooterAction()
{
    KdsNotifier *board = notifier();
    // Worked out at the press, so the action follows the ticket as it is now, even if the button
    // was drawn for an earlier state.
    const QString kind = footer();
    if (!board)
        return;
    if (kind == QLatin1String("serve"))
        (void)board->bumpOrder(m_orderId);
    else if (kind == QLatin1String("acknowledgeStop"))
        (void)board->acknowledgeStop(m_orderId);
}

void KdsTicketCard::acknowledgeCancellation(const QString &cancellationId)
{
    if (KdsNotifier *board = notifier())
        (void)board->acknowledgeCancellation(cancellationId, m_orderId);
}

QString KdsTicketCard::menuWordFor(const QString &statusName) const
{
    if (!m_order)
        return QString();
    std::optional<OrderStatus> chosen;
    for (OrderStatus s : kAllOrderStatuses) {
        if (name(s) == statusName || wire(s) == statusName)
            chosen = s;
    }
    if (!chosen)
        return QString();
    // Picking the current status is dropped as no change, except on a frozen or paid order:
    // cooking on a cooking ticket gives nothing, but "cooking" once it is frozen.
    if (!m_order->frozen && !m_order->paid && *chosen == m_order->status)
        return QString();
    switch (*chosen) {
    case OrderStatus::newOrder: return QStringLiteral("new");
    case OrderStatus::cooking: return QStringLiteral("cooking");
    // menuSelected() maps this word back to ready; the two word lists have to stay in step.
    case OrderStatus::ready: return QStringLiteral("done");
    case OrderStatus::cancelled: return QStringLiteral("cancel");
    }
    return QString();
}

void KdsTicketCard::menuSelected(const QString &word)
{
    KdsNotifier *board = notifier();
    if (!board)
        return;
    // Cancel is the one word here that sends nothing to the store: it asks for a confirmation, and
    // confirmCancel() does the rest.
    if (word == QLatin1String("new"))
        (void)board->changeOrderStatus(m_orderId, OrderStatus::newOrder);
    else if (word == QLatin1String("cooking"))
        (void)board->changeOrderStatus(m_orderId, OrderStatus::cooking);
    else if (word == QLatin1String("done"))
        (void)board->changeOrderStatus(m_orderId, OrderStatus::ready);
    else if (word == QLatin1String("cancel"))
        Q_EMIT cancelConfirmationRequested();
}

void KdsTicketCard::confirmCancel()
{
    // Cancels without asking again, so the question has to be answered before this is called.
    if (KdsNotifier *board = notifier())
        (void)board->cancelOrder(m_orderId);
}
