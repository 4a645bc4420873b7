/*
 * Serves the rows of the service lists to QML: data() picks one field of one row by its role, and
 * roleNames() gives the name a delegate reads that role by. The three models work alike over rows
 * kept in their shared base, which set() replaces through apply(). A role added to an enum needs
 * an entry in both functions, or QML can't name it or reads nothing from it.
 */
#include "KdsServiceModels.h"

QVariant KdsServiceHourModel::data(const QModelIndex &index, int role) const
{
    // isValid() rules out negative rows, but an index made before the list shrank can still point
    // past its end, so the size is checked before indexing.
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsServiceHourRow &row = rows()[index.row()];
    switch (role) {
    case HourRole: return row.hour;
    case TicketsRole: return row.tickets;
    case LateRole: return row.late;
    case AverageMinutesRole: return row.averageMinutes;
    case AverageTextRole: return row.averageText;
    case PreviousAverageMinutesRole: return row.previousAverageMinutes;
    }
    // Reached for roles outside the enum, Qt::DisplayRole among them: the view gets an invalid
    // QVariant.
    return {};
}

QHash<int, QByteArray> KdsServiceHourModel::roleNames() const
{
    return {{HourRole, "hour"},
            {TicketsRole, "tickets"},
            {LateRole, "late"},
            {AverageMinutesRole, "averageMinutes"},
            {AverageTextRole, "averageText"},
            {PreviousAverageMinutesRole, "previousAverageMinutes"}};
}

QVariant KdsServiceGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsServiceGroupRow &row = rows()[index.row()];
    switch (role) {
    case KeyRole: return row.key;
    case NameRole: return row.name;
    case TicketsRole: return row.tickets;
    case FinishedRole: return row.finished;
    case AverageTextRole: return row.averageText;
    case P90TextRole: return row.p90Text;
    case LateShareTextRole: return row.lateShareText;
    // The share as a number is 0 both when nothing was late and when there is no share; only the
    // text, empty in the second case, tells them apart.
    case LateShareRole: return row.lateShare;
    }
    return {};
}

QHash<int, QByteArray> KdsServiceGroupModel::roleNames() const
{
    return {{KeyRole, "key"},
            {NameRole, "name"},
            {TicketsRole, "tickets"},
            {FinishedRole, "finished"},
            {AverageTextRole, "averageText"},
            {P90TextRole, "p90Text"},
            {LateShareTextRole, "lateShareText"},
            {LateShareRole, "lateShare"}};
}

QVariant KdsServiceDishModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsServiceDishRow &row = rows()[index.row()];
    switch (role) {
    case KeyRole: return row.key;
    case NameRole: return row.name;
    case LinesRole: return row.lines;
    case AverageTextRole: return row.averageText;
    case SlowestTextRole: return row.slowestText;
    case TargetTextRole: return row.targetText;
    // Also false for a dish without a target, whose targetText is empty.
    case OverTargetRole: return row.overTarget;
    case LateRole: return row.late;
    }
    return {};
}

QHash<int, QByteArray> KdsServiceDishModel::roleNames() const
{
    return {{KeyRole, "key"},
            {NameRole, "name"},
            {LinesRole, "lines"},
            {AverageTextRole, "averageText"},
            {SlowestTextRole, "slowestText"},
            {TargetTextRole, "targetText"},
            {OverTargetRole, "overTarget"},
            {LateRole, "late"}};
}
