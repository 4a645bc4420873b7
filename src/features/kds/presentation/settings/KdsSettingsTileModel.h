#pragma once

#include "features/kds/presentation/store/KdsIdListModel.h"

#include <QColor>
#include <QString>

// One tile of the settings dialog's first two tabs, as its delegate binds it.
struct KdsSettingsTile {
    QString key = {};      // the tile's view key
    QString value = {};    // what a tap hands back to the controller
    QString labelKey = {}; // a text key; "" when `label` is the text itself
    QString label = {};
    QString icon = {};
    QColor square = Qt::transparent; // the colour square; transparent: none
    QString count = {};
    bool selected = false;

    bool hasSquare() const { return square.alpha() > 0; }
    bool operator==(const KdsSettingsTile &) const = default;
};

// A tile list taken by id, so a tap changes one delegate's role in place.
class KdsSettingsTileModel : public KdsIdListModel<KdsSettingsTile> {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole, LabelKeyRole, LabelRole, IconRole, SquareRole, CountRole, SelectedRole };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsSettingsTile> &tiles) { apply(tiles); }

protected:
    QString rowId(const KdsSettingsTile &tile) const override { return tile.key; }
};

// One alert sound of the Appearance tab: whether it plays, and how loud. Its
// role is "soundEnabled", as a delegate's own "enabled" would disable the row.
struct KdsSoundRow {
    QString key = {};
    QString value = {};
    QString labelKey = {};
    bool enabled = false;
    double volume = 0;

    bool operator==(const KdsSoundRow &) const = default;
};

class KdsSoundRowModel : public KdsIdListModel<KdsSoundRow> {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, ValueRole, LabelKeyRole, EnabledRole, VolumeRole };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsSoundRow> &rows) { apply(rows); }

protected:
    QString rowId(const KdsSoundRow &row) const override { return row.key; }
};
