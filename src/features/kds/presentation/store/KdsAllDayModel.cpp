/*
 * Answers QML's reads of the all-day rows: data() picks one field of one row, and roleNames() ties
 * each role to the name a delegate uses.
 */
#include "features/kds/presentation/store/KdsAllDayModel.h"

namespace {

// Zero or less gives an empty string, so a row with waiting 0 has waitingText "" while its waiting
// role still gives 0.
QString amountText(const QString &unit, double amount)
{
    return amount > 0 ? kdsAllDayAmount(unit, amount) : QString();
}

} // namespace

QVariant KdsAllDayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsAllDayRow &row = rows().at(index.row());
    switch (role) {
    case KeyRole: return row.key;
    case NameRole: return row.productName;
    case UnitRole: return row.unit;
    case WaitingRole: return row.waiting;
    case CookingRole: return row.cooking;
    case WaitingTextRole: return amountText(row.unit, row.waiting);
    case CookingTextRole: return amountText(row.unit, row.cooking);
    case TotalTextRole: return amountText(row.unit, row.total());
    case OrderIdsRole: return row.orderIds;
    default: return {};
    }
}

// A role needs an entry here as well as a case in data(), or delegates can't reach it by name.
QHash<int, QByteArray> KdsAllDayModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {NameRole, "name"},
        {UnitRole, "unit"},
        {WaitingRole, "waiting"},
        {CookingRole, "cooking"},
        {WaitingTextRole, "waitingText"},
        {CookingTextRole, "cookingText"},
        {TotalTextRole, "totalText"},
        {OrderIdsRole, "orderIds"},
    };
}
