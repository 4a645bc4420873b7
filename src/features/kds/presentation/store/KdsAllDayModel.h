#pragma once

#include "features/kds/domain/rules/KdsAllDayCounts.h"
#include "features/kds/presentation/store/KdsIdListModel.h"

// The all-day counts for QML, one row per dish. Rows are taken by dish, so a
// dish whose count changes keeps its row and only its texts change.
class KdsAllDayModel : public KdsIdListModel<KdsAllDayRow> {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        UnitRole,
        WaitingRole,
        CookingRole,
        // Amounts in their unit, "" for none: "3", "1.25 kg".
        WaitingTextRole,
        CookingTextRole,
        TotalTextRole,
        OrderIdsRole,
    };

    using KdsIdListModel<KdsAllDayRow>::KdsIdListModel;

    void update(const QList<KdsAllDayRow> &rows) { apply(rows); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowId(const KdsAllDayRow &row) const override { return row.key; }
};
