/*
 * Turns the board state into rows for QML. The ticket model takes the filtered list at
 * construction and again each time that value changes; a line model follows one ticket, looked up
 * by id in the board on every publish, and adds whether a change of a line is in flight. Both hand
 * a complete new list to apply(), and QML then reads single fields through data() by the names in
 * roleNames(). The line model remembers what it last built from, so publishes about other tickets
 * end early.
 */
#include "features/kds/presentation/store/KdsBoardModels.h"

#include "features/kds/domain/rules/KdsBoardViews.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/KdsBoardSettings.h"

namespace {

// Hands an absent value on as an invalid QVariant, which QML reads as undefined, so a delegate can
// tell a missing guest count from 0.
template <typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

KdsTicketListModel::KdsTicketListModel(KdsDerived<QList<OrderEntity>> &filtered, QObject *parent)
    : KdsIdListModel<OrderEntity>(parent)
{
    // The signal reports later changes only, so the value already there is taken first; without
    // this the list would stay empty until the next change.
    apply(filtered.value());
    // filtered is captured by reference: this model doesn't keep it alive, and the connection ends
    // when either object goes.
    connect(&filtered, &KdsDerivedBase::changed, this, [this, &filtered] { apply(filtered.value()); });
}

QVariant KdsTicketListModel::data(const QModelIndex &index, int role) const
{
    // An index made earlier may point past the end once rows have left, and at() needs a row in
    // range.
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const OrderEntity &o = rows().at(index.row());
    switch (role) {
    case IdRole: return o.id;
    case OrderNumberRole: return o.orderNumber;
    // Ticket enums go out through name(), while the line model uses wire() for its status and
    // routing, so QML must compare with the matching kind of string.
    case StatusRole: return name(o.status);
    case OrderTypeRole: return name(o.orderType);
    case SourceRole: return name(o.source);
    case CreatedAtRole: return o.createdAt;
    case FiredAtRole: return o.firedAt;
    case LabelRole: return optionalValue(o.label);
    case TableNumberRole: return optionalValue(o.tableNumber);
    case PlaceNameRole: return optionalValue(o.placeName);
    case CustomerNameRole: return optionalValue(o.customerName);
    case WaiterNameRole: return optionalValue(o.waiterName);
    case GuestCountRole: return optionalValue(o.guestCount);
    case NotesRole: return optionalValue(o.notes);
    case FrozenRole: return o.frozen;
    case PaidRole: return o.paid;
    case StopRole: return o.stop;
    case StopReasonRole: return optionalValue(o.stopReason);
    case HasStopContentRole: return o.hasStopContent();
    case LiveCancellationCountRole: return int(o.liveCancellations().size());
    case TotalItemsRole: return o.totalItems();
    case DoneItemsRole: return o.doneItems();
    case IsScreenCompleteRole: return o.isScreenComplete();
    case VersionRole: return o.version;
    default: return {};
    }
}

QHash<int, QByteArray> KdsTicketListModel::roleNames() const
{
    return {{IdRole, "orderId"},
            {OrderNumberRole, "orderNumber"},
            {StatusRole, "status"},
            {OrderTypeRole, "orderType"},
            {SourceRole, "source"},
            {CreatedAtRole, "createdAt"},
            {FiredAtRole, "firedAt"},
            {LabelRole, "label"},
            {TableNumberRole, "tableNumber"},
            {PlaceNameRole, "placeName"},
            {CustomerNameRole, "customerName"},
            {WaiterNameRole, "waiterName"},
            {GuestCountRole, "guestCount"},
            {NotesRole, "notes"},
            {FrozenRole, "frozen"},
            {PaidRole, "paid"},
            {StopRole, "stop"},
            {StopReasonRole, "stopReason"},
            {HasStopContentRole, "hasStopContent"},
            {LiveCancellationCountRole, "liveCancellationCount"},
            {TotalItemsRole, "totalItems"},
            {DoneItemsRole, "doneItems"},
            {IsScreenCompleteRole, "isScreenComplete"},
            {VersionRole, "version"}};
}

// QML may pass a row such as -1, a view's index when nothing is current; outside the list the
// answer is an empty id.
QString KdsTicketListModel::idAt(int row) const
{
    return row >= 0 && row < rows().size() ? rows().at(row).id : QString();
}

// A copy in row order, taken at the call; it doesn't follow later changes.
QStringList KdsTicketListModel::ids() const
{
    QStringList list;
    for (const OrderEntity &o : rows())
        list << o.id;
    return list;
}

KdsLineListModel::KdsLineListModel(KdsNotifier &board, KdsBoardSettingsNotifier &settings, QObject *parent)
    : KdsIdListModel<KdsLineRowData>(parent), m_board(board), m_settings(settings)
{
    // Every publish comes here, whichever ticket it concerns; update() decides whether the rows
    // need rebuilding.
    connect(&board, &KdsNotifier::stateChanged, this, [this] { update(); });
    // Settings help decide which lines are visible without changing the ticket, so the comparison
    // would see nothing new and has to be skipped.
    connect(&settings, &KdsBoardSettingsNotifier::settingsChanged, this, [this] { update(true); });
}

void KdsLineListModel::setOrderId(const QString &orderId)
{
    if (orderId == m_orderId)
        return;
    m_orderId = orderId;
    // The rows are rebuilt before the signal, so a listener to orderIdChanged already finds the
    // new ticket's lines.
    update(true);
    Q_EMIT orderIdChanged();
}

// Compares the ticket's lines and busy ids with those of the last build and, unless force is set,
// returns when both are equal. Otherwise it remembers them, filters the lines by the settings and
// replaces the rows. A ticket that is not on the board gives an empty list.
void KdsLineListModel::update(bool force)
{
    const OrderEntity *order = m_board.findOrder(m_orderId);
    const QSet<QString> &busyIds = m_board.state().busyItemIds;
    // Holds only this ticket's ids, in line order: with busy ids {a, x} and lines a, b it becomes
    // [a]. A set has no fixed order, so following the lines keeps the comparison below stable, and
    // a change of x on another ticket causes no rebuild.
    QStringList busy;
    if (order && !busyIds.isEmpty())
        for (const OrderItemEntity &item : order->items)
            if (busyIds.contains(item.id))
                busy.append(item.id);
    // No ticket and a ticket without lines are different states: the first is an empty optional,
    // the second an optional holding an empty list.
    const bool same = order ? (m_builtFrom && *m_builtFrom == order->items) : !m_builtFrom;
    if (!force && same && busy == m_builtBusy)
        return;
    // Remembers all lines, not just the visible ones, because the comparison is made before
    // filtering.
    m_builtFrom = order ? std::optional(order->items) : std::nullopt;
    m_builtBusy = busy;

    QList<KdsLineRowData> next;
    if (order) {
        const QList<OrderItemEntity> visible = visibleItemsFor(*order, m_settings.settings());
        next.reserve(visible.size());
        for (const OrderItemEntity &item : visible)
            next.append({item, busy.contains(item.id)});
    }
    apply(next);
}

QVariant KdsLineListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsLineRowData &row = rows().at(index.row());
    const OrderItemEntity &i = row.item;
    switch (role) {
    case IdRole: return i.id;
    case ProductNameRole: return i.productName;
    case ProductIdRole: return i.productId;
    case QuantityRole: return i.quantity;
    case OrderedQuantityRole: return i.orderedQuantity;
    case ReadyQuantityRole: return i.readyQuantity;
    case StatusRole: return wire(i.status);
    case UnitRole: return i.unit;
    case AmountRole: return i.amount;
    case FiredWeightRole: return optionalValue(i.firedWeight);
    case FiredAtRole: return optionalValue(i.firedAt);
    case RoutingRole: return wire(i.routing);
    case GroupIdsRole: return i.kdsGroupIds;
    case ComboNameRole: return optionalValue(i.comboName);
    case ComboInstanceIdRole: return optionalValue(i.comboInstanceId);
    case TakeawayRole: return i.takeaway;
    case NotesRole: return optionalValue(i.notes);
    case ModifiersRole: return optionalValue(i.modifiers);
    case BusyRole: return row.busy;
    default: return {};
    }
}

QHash<int, QByteArray> KdsLineListModel::roleNames() const
{
    return {{IdRole, "lineId"},
            {ProductNameRole, "productName"},
            {ProductIdRole, "productId"},
            {QuantityRole, "quantity"},
            {OrderedQuantityRole, "orderedQuantity"},
            {ReadyQuantityRole, "readyQuantity"},
            {StatusRole, "status"},
            {UnitRole, "unit"},
            {AmountRole, "amount"},
            {FiredWeightRole, "firedWeight"},
            {FiredAtRole, "firedAt"},
            {RoutingRole, "routing"},
            {GroupIdsRole, "groupIds"},
            {ComboNameRole, "comboName"},
            {ComboInstanceIdRole, "comboInstanceId"},
            {TakeawayRole, "takeaway"},
            {NotesRole, "notes"},
            {ModifiersRole, "modifiers"},
            {BusyRole, "busy"}};
}
