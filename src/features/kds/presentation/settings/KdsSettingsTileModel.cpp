/*
 * Answers role lookups for the settings dialog's two list models, one of tiles and one of sound
 * rows. In both, data() maps a role to one field of the row and roleNames() gives the name a
 * delegate binds, so a new role needs an entry in the enum, the switch and the name table.
 */
#include "KdsSettingsTileModel.h"

QVariant KdsSettingsTileModel::data(const QModelIndex &index, int role) const
{
    // isValid() already rules out negative rows; the second test covers an index past the end of a
    // list that has shrunk.
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsSettingsTile &tile = rows()[index.row()];
    switch (role) {
    case KeyRole: return tile.key;
    case ValueRole: return tile.value;
    case LabelKeyRole: return tile.labelKey;
    case LabelRole: return tile.label;
    case IconRole: return tile.icon;
    case SquareRole: return tile.square;
    case CountRole: return tile.count;
    case SelectedRole: return tile.selected;
    }
    // Reached for roles outside the enum, such as Qt::DisplayRole.
    return {};
}

QHash<int, QByteArray> KdsSettingsTileModel::roleNames() const
{
    return {{KeyRole, "key"},     {ValueRole, "value"}, {LabelKeyRole, "labelKey"}, {LabelRole, "label"},
            {IconRole, "icon"},   {SquareRole, "square"}, {CountRole, "count"},       {SelectedRole, "selected"}};
}

QVariant KdsSoundRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsSoundRow &row = rows()[index.row()];
    switch (role) {
    case KeyRole: return row.key;
    case ValueRole: return row.value;
    case LabelKeyRole: return row.labelKey;
    case EnabledRole: return row.enabled;
    case VolumeRole: return row.volume;
    }
    return {};
}

QHash<int, QByteArray> KdsSoundRowModel::roleNames() const
{
    return {{KeyRole, "key"}, {ValueRole, "value"}, {LabelKeyRole, "labelKey"}, {EnabledRole, "soundEnabled"}, {VolumeRole, "volume"}};
}
