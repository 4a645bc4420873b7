/*
 * Lays the board's own per-ticket state over the ticket list as extra roles, leaving the source
 * model untouched. The state is kept by ticket id rather than by row, so it stays with its ticket
 * when rows move; data() finds the id of a row and looks it up. Each setter replaces one whole
 * lookup, then notifyChanged compares old and new for the rows present and signals those that
 * differ.
 */
#include "KdsBoardCardModel.h"

#include "features/kds/presentation/store/KdsBoardModels.h"

KdsBoardCardModel::KdsBoardCardModel(QObject *parent) : QIdentityProxyModel(parent) {}

QString KdsBoardCardModel::idAt(int row) const
{
    // Asks the base class directly, as the id comes from the source model and needs none of the
    // roles added here.
    return QIdentityProxyModel::data(index(row, 0), KdsTicketListModel::IdRole).toString();
}

QVariant KdsBoardCardModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    // A ticket without a place reads as (0, 0).
    case CardXRole: return m_places.value(idAt(index.row())).x();
    case CardYRole: return m_places.value(idAt(index.row())).y();
    case SelectedRole: return m_selected.contains(idAt(index.row()));
    case KeyNumberRole: return m_keyNumbers.value(idAt(index.row()), 0);
    case BuiltRole: return m_built.contains(idAt(index.row()));
    case InViewRole: return m_inView.contains(idAt(index.row()));
    default: return QIdentityProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> KdsBoardCardModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(CardXRole, "cardX");
    names.insert(CardYRole, "cardY");
    names.insert(SelectedRole, "selected");
    names.insert(KeyNumberRole, "keyNumber");
    names.insert(BuiltRole, "built");
    names.insert(InViewRole, "inView");
    return names;
}

template <typename Lookup>
void KdsBoardCardModel::notifyChanged(int role, const Lookup &differs)
{
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        // Ids in a lookup that have no row are passed over; data() gives their state once a row
        // appears.
        if (differs(idAt(row))) {
            const QModelIndex at = index(row, 0);
            Q_EMIT dataChanged(at, at, {role});
        }
    }
}

void KdsBoardCardModel::setPlaces(const QHash<QString, QPointF> &places)
{
    if (places == m_places)
        return;
    // Swapped in before the signals, because a view may call data() from within dataChanged and
    // must get the new values.
    const QHash<QString, QPointF> before = std::exchange(m_places, places);
    // One signal per role: a card that only moved down re-reads its y alone.
    notifyChanged(CardXRole, [&](const QString &id) { return before.value(id).x() != m_places.value(id).x(); });
    notifyChanged(CardYRole, [&](const QString &id) { return before.value(id).y() != m_places.value(id).y(); });
}

void KdsBoardCardModel::setSelected(const QSet<QString> &ids)
{
    if (ids == m_selected)
        return;
    const QSet<QString> before = std::exchange(m_selected, ids);
    notifyChanged(SelectedRole, [&](const QString &id) { return before.contains(id) != m_selected.contains(id); });
}

void KdsBoardCardModel::setKeyNumbers(const QHash<QString, int> &numbers)
{
    if (numbers == m_keyNumbers)
        return;
    const QHash<QString, int> before = std::exchange(m_keyNumbers, numbers);
    // A missing id reads as 0, so losing a number is signalled but going from missing to 0 is not.
    notifyChanged(KeyNumberRole, [&](const QString &id) { return before.value(id) != m_keyNumbers.value(id); });
}

void KdsBoardCardModel::setBuilt(const QSet<QString> &ids)
{
    if (ids == m_built)
        return;
    const QSet<QString> before = std::exchange(m_built, ids);
    // Going from {A, B} to {B, C} signals A and C, while B gets no signal.
    notifyChanged(BuiltRole, [&](const QString &id) { return before.contains(id) != m_built.contains(id); });
}

void KdsBoardCardModel::setInView(const QSet<QString> &ids)
{
    if (ids == m_inView)
        return;
    const QSet<QString> before = std::exchange(m_inView, ids);
    notifyChanged(InViewRole, [&](const QString &id) { return before.contains(id) != m_inView.contains(id); });
}
