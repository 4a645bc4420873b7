/*
 * Runs one picker session from opening to a choice or a dismissal. Opening copies the ticket, and
 * for a line picker the line, into m_order and m_item; the properties are then computed from those
 * copies, the units, the settings and the clock. Whether m_item is set decides between line rungs
 * and order rungs everywhere. By-id opening also links the board store, which supplies clock skew
 * and targets until close lets it go. A choice is checked against freshly computed gates, then the
 * picker closes and only afterwards signals the result.
 */
#include "KdsStatusPickerController.h"

#include "core/async/Scheduler.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"
#include "features/kds/domain/rules/KdsLineRules.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include <QQmlEngine>

namespace {

QString gateName(KdsRungGate gate)
{
    switch (gate) {
    case KdsRungGate::current: return QStringLiteral("current");
    case KdsRungGate::allowed: return QStringLiteral("allowed");
    case KdsRungGate::locked: return QStringLiteral("locked");
    }
    // Reached only by a value outside the cases above; it is named locked rather than left empty.
    return QStringLiteral("locked");
}

} // namespace

KdsStatusPickerController::KdsStatusPickerController(QObject *parent) : QObject(parent) {}

KdsStatusPickerController::~KdsStatusPickerController() = default;

void KdsStatusPickerController::componentComplete()
{
    // A container attached before QML finishes building the object is kept; only without one is
    // the engine's used.
    if (!m_container)
        attach(AppContainer::of(qmlEngine(this)));
}

void KdsStatusPickerController::attach(AppContainer *container)
{
    m_container = container;
    if (!container)
        return;
    // Held as a raw pointer without ownership, unlike the settings holder below, which this object
    // shares.
    m_scheduler = container->read(schedulerProvider).get();
    m_settingsHolder = container->read(kdsBoardSettingsProvider);
    // The settings are not copied here: lineRungs reads them again on each call, so the signal
    // alone is enough to gate an open picker anew.
    connect(m_settingsHolder.get(), &KdsBoardSettingsNotifier::settingsChanged, this,
            &KdsStatusPickerController::rungsChanged);
}

void KdsStatusPickerController::setBoardSettings(const KdsBoardSettings &settings)
{
    m_settings = settings;
    Q_EMIT rungsChanged();
}

void KdsStatusPickerController::setScheduler(Scheduler &scheduler)
{
    m_scheduler = &scheduler;
}

void KdsStatusPickerController::setClockContext(std::chrono::microseconds clockSkew, const KdsTargetsDto &targets)
{
    m_skew = clockSkew;
    m_targets = targets;
    Q_EMIT clockChanged();
}

const KdsBoardSettings &KdsStatusPickerController::boardSettings() const
{
    // Settings given through setBoardSettings win over the container's, even when both are
    // present; the defaults serve only when there is neither.
    if (m_settings)
        return *m_settings;
    if (m_settingsHolder)
        return m_settingsHolder->settings();
    return KdsBoardSettings::defaults();
}

std::chrono::microseconds KdsStatusPickerController::clockSkew() const
{
    // The followed store wins over the values from setClockContext, which apply again once close
    // clears m_board.
    return m_board ? m_board->state().clockSkew : m_skew;
}

KdsTargetsDto KdsStatusPickerController::targets() const
{
    return m_board ? m_board->state().targets : m_targets;
}

bool KdsStatusPickerController::openLineById(const QString &orderId, const QString &itemId, bool hasTechCard)
{
    if (!m_container)
        return false;
    auto board = m_container->read(kdsNotifierProvider);
    const OrderEntity *order = board->state().findOrder(orderId);
    if (!order)
        return false;
    const OrderItemEntity *item = order->findItem(itemId);
    if (!item)
        return false;
    // Set only after both lookups succeed, so a failed call leaves the present session alone, and
    // before openLine, because begin connects to m_board.
    m_board = board.get();
    openLine(*order, *item, hasTechCard);
    return true;
}

bool KdsStatusPickerController::openTicketById(const QString &orderId)
{
    if (!m_container)
        return false;
    auto board = m_container->read(kdsNotifierProvider);
    const OrderEntity *order = board->state().findOrder(orderId);
    if (!order)
        return false;
    m_board = board.get();
    openTicket(*order);
    return true;
}

void KdsStatusPickerController::openLine(const OrderEntity &order, const OrderItemEntity &item, bool hasTechCard)
{
    begin(order, item, hasTechCard);
}

void KdsStatusPickerController::openTicket(const OrderEntity &order)
{
    begin(order, std::nullopt, false);
}

void KdsStatusPickerController::begin(const OrderEntity &order, std::optional<OrderItemEntity> item,
                                      bool hasTechCard)
{
    m_order = order;
    m_item = std::move(item);
    // A ticket picker has no single line, so the flag is dropped there whatever the caller passed.
    m_hasTechCard = hasTechCard && m_item.has_value();
    // Each session starts with the whole line and no marked rung, so nothing chosen for the
    // previous line carries over.
    m_units.reset();
    m_keyRung = -1;
    m_open = true;
    // Opening again without a close would otherwise leave the old link in place beside the new
    // one.
    disconnect(m_boardLink);
    // A store change signals only the clock properties, since skew and targets are read live while
    // the ticket and line stay as copied.
    if (m_board)
        m_boardLink = connect(m_board, &KdsNotifier::stateChanged, this, &KdsStatusPickerController::clockChanged);
    if (m_scheduler)
        m_tick = m_scheduler->startPeriodic(std::chrono::seconds(1), [this] { Q_EMIT clockChanged(); });
    // Signalled only after every field is set, because bindings read the getters at once. The
    // rungs, units, key mark and clock have notify signals of their own, so openChanged alone
    // would leave them stale.
    Q_EMIT openChanged();
    Q_EMIT rungsChanged();
    Q_EMIT unitsChanged();
    Q_EMIT keyRungChanged();
    Q_EMIT clockChanged();
}

void KdsStatusPickerController::close()
{
    // m_order and m_item are left in place, so the getters still answer for the last ticket after
    // closing; m_open is what tells that the session is over.
    m_open = false;
    m_tick.reset();
    disconnect(m_boardLink);
    m_board = nullptr;
    Q_EMIT openChanged();
}

void KdsStatusPickerController::stepDown()
{
    if (!canStepDown())
        return;
    m_units = KdsQuantityPad::stepDown(m_units);
    Q_EMIT unitsChanged();
}

void KdsStatusPickerController::stepUp()
{
    if (!canStepUp())
        return;
    m_units = KdsQuantityPad::stepUp(m_units, m_item->quantity);
    Q_EMIT unitsChanged();
}

void KdsStatusPickerController::pickCell(int value)
{
    if (!padVisible())
        return;
    // Any negative value means the whole line, matching the -1 that cells gives for All.
    if (value < 0) {
        m_units.reset();
    } else {
        // Both limits count. With a quantity of 3, cell 4 is refused; with 12, cells end at 9, and
        // 10 to 12 are reached only through stepUp.
        if (!KdsQuantityPad::cellEnabled(value, m_item->quantity) || value > KdsQuantityPad::kLargestCell)
            return;
        m_units = value;
    }
    Q_EMIT unitsChanged();
}

bool KdsStatusPickerController::choose(int index)
{
    if (!m_open)
        return false;
    if (m_item) {
        // The gates are computed again at the moment of the tap, so a rung locked by a settings
        // change since the last drawing is refused and the picker stays open.
        const QList<KdsLineRung> list = lineRungs();
        if (index < 0 || index >= list.size() || list[index].gate != KdsRungGate::allowed)
            return false;
        // Ids and units are copied out before closing and signalling, because a receiver may open
        // the picker on another line and overwrite m_item and m_order.
        const QString itemId = m_item->id;
        const QString orderId = m_order.id;
        // A weighed or single line has no pad, so it always moves whole.
        const int units = padVisible() ? m_units.value_or(-1) : -1;
        // Closing comes before the signal, so a session opened by the receiver is not closed by
        // this one. The units go out as picked: on a line of 3, All sends -1 while the count 3
        // sends 3.
        close();
        Q_EMIT lineChosen(itemId, orderId, wire(list[index].status), units);
        return true;
    }
    const QList<KdsOrderRung> list = orderRungs();
    if (index < 0 || index >= list.size() || list[index].gate != KdsRungGate::allowed)
        return false;
    const QString orderId = m_order.id;
    close();
    Q_EMIT orderChosen(orderId, name(list[index].status));
    return true;
}

void KdsStatusPickerController::dismiss()
{
    // After a choice the picker is already closed, so a late dismiss does not signal a second
    // ending.
    if (!m_open)
        return;
    close();
    Q_EMIT dismissed();
}

bool KdsStatusPickerController::handle(const QString &action)
{
    if (action == QLatin1String("up") || action == QLatin1String("down")) {
        moveKeyRung(action == QLatin1String("up") ? -1 : 1);
        return true;
    }
    // The key counts as used even if nothing is chosen; with no mark, index -1 fails the range
    // check in choose.
    if (action == QLatin1String("bump")) {
        (void)chooseKeyRung();
        return true;
    }
    if (action == QLatin1String("close")) {
        dismiss();
        return true;
    }
    // The remaining actions belong to the pad, so without one they are reported as unused.
    if (!padVisible())
        return false;
    if (action == QLatin1String("left")) {
        stepDown();
        return true;
    }
    if (action == QLatin1String("right")) {
        stepUp();
        return true;
    }
    if (action.startsWith(QLatin1String("ticket"))) {
        bool ok = false;
        // Skips the six letters of "ticket", so "ticket3" picks 3. A number beyond the line's
        // quantity is still reported as handled, though pickCell ignores it.
        const int count = action.mid(6).toInt(&ok);
        if (!ok)
            return false;
        pickCell(count);
        return true;
    }
    return false;
}

void KdsStatusPickerController::moveKeyRung(int step)
{
    if (!m_open || step == 0)
        return;
    // One of the two lists is always empty, depending on m_item, so positions in gates are the
    // same indexes that choose expects.
    QList<KdsRungGate> gates;
    for (const KdsLineRung &rung : lineRungs())
        gates << rung.gate;
    for (const KdsOrderRung &rung : orderRungs())
        gates << rung.gate;
    const int direction = step > 0 ? 1 : -1;
    int from = m_keyRung;
    // Without a mark the search starts at the current rung. If no rung is current it starts just
    // outside the list: at -1 going down, so index 0 is tried first, or at the size going up, so
    // the last one is.
    if (from < 0) {
        from = int(gates.indexOf(KdsRungGate::current));
        if (from < 0)
            from = direction > 0 ? -1 : int(gates.size());
    }
    // Rungs that are not allowed are passed over: with gates current, locked, allowed, the first
    // step down marks index 2. When none is left in that direction the mark stays where it was.
    for (int i = from + direction; i >= 0 && i < gates.size(); i += direction) {
        if (gates[i] == KdsRungGate::allowed) {
            m_keyRung = i;
            Q_EMIT keyRungChanged();
            return;
        }
    }
}

QList<KdsLineRung> KdsStatusPickerController::lineRungs() const
{
    if (!m_item)
        return {};
    const KdsBoardSettings &settings = boardSettings();
    return kdsLineRungs([&settings](KitchenItemStatus s) { return settings.canRevertFrom(s); }, m_item->status);
}

QList<KdsOrderRung> KdsStatusPickerController::orderRungs() const
{
    return m_item ? QList<KdsOrderRung>{} : kdsOrderRungs(m_order);
}

std::chrono::microseconds KdsStatusPickerController::elapsed() const
{
    // The band's colour, its tone and the label all derive from this value, so clockChanged is the
    // one signal they need.
    const QDateTime now = m_scheduler ? m_scheduler->now() : QDateTime::currentDateTime();
    return kdsElapsed(m_order.firedAt, now, clockSkew());
}

QColor KdsStatusPickerController::bandColor() const
{
    const int target = targets().minutesFor(m_order.orderType);
    return QColor::fromRgba(kdsTicketPhase(elapsed(), m_order, target).bandColor);
}

QString KdsStatusPickerController::bandTone() const
{
    const int target = targets().minutesFor(m_order.orderType);
    return kdsBandToneName(kdsBandTone(elapsed(), m_order, target));
}

QString KdsStatusPickerController::elapsedLabel() const
{
    return kdsElapsedLabel(elapsed());
}

QString KdsStatusPickerController::place() const
{
    return kdsPlaceOf(m_order).value_or(QString());
}

QVariantList KdsStatusPickerController::previewRows() const
{
    QVariantList out;
    // A null line asks for every row of the ticket; otherwise the row comes from the copied ticket
    // first.
    for (const KdsPreviewRow &row : kdsPreviewRows(m_order, m_item ? &*m_item : nullptr)) {
        out.append(QVariantMap{
            {QStringLiteral("id"), row.line.id},
            {QStringLiteral("prefix"), kdsQuantityPrefix(row.line.unit, row.line.amount)},
            {QStringLiteral("color"), QColor::fromRgba(kdsStatusPalette(row.line.status).accent)},
            {QStringLiteral("status"), wire(row.line.status)},
            {QStringLiteral("name"), row.line.productName},
            {QStringLiteral("picked"), row.picked},
            {QStringLiteral("added"), row.showsAddedTag},
            {QStringLiteral("addedKey"), kdsPreviewAddedKey(row.line.id)},
        });
    }
    return out;
}

QVariantList KdsStatusPickerController::rungs() const
{
    QVariantList out;
    if (m_item) {
        for (const KdsLineRung &rung : lineRungs()) {
            out.append(QVariantMap{
                {QStringLiteral("key"), kdsRungKey(rung.status)},
                {QStringLiteral("labelKey"), rung.labelKey},
                {QStringLiteral("gate"), gateName(rung.gate)},
                {QStringLiteral("reasonKey"),
                 rung.gate == KdsRungGate::locked ? kdsLineRungLockedReasonKey() : QString()},
                {QStringLiteral("dividerBefore"), false},
            });
        }
        return out;
    }
    for (const KdsOrderRung &rung : orderRungs()) {
        out.append(QVariantMap{
            {QStringLiteral("key"), kdsOrderRungKey(rung.status)},
            {QStringLiteral("labelKey"), rung.labelKey},
            {QStringLiteral("gate"), gateName(rung.gate)},
            {QStringLiteral("reasonKey"),
             rung.gate == KdsRungGate::locked ? kdsOrderRungLockedReasonKey(m_order) : QString()},
            {QStringLiteral("dividerBefore"), rung.dividerBefore},
        });
    }
    return out;
}

QVariantList KdsStatusPickerController::cells() const
{
    QVariantList out;
    if (!padVisible())
        return out;
    out.append(QVariantMap{{QStringLiteral("key"), kdsQtyKey(std::nullopt)},
                           {QStringLiteral("value"), -1},
                           {QStringLiteral("enabled"), true},
                           {QStringLiteral("selected"), !m_units.has_value()}});
    for (int n = 1; n <= KdsQuantityPad::kLargestCell; ++n) {
        // An absent count equals no number, so All and a numbered cell are never selected
        // together. A count above 9 selects no cell at all.
        out.append(QVariantMap{{QStringLiteral("key"), kdsQtyKey(n)},
                               {QStringLiteral("value"), n},
                               {QStringLiteral("enabled"), KdsQuantityPad::cellEnabled(n, m_item->quantity)},
                               {QStringLiteral("selected"), m_units == n}});
    }
    return out;
}
