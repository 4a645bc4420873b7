#pragma once

#include "features/kds/presentation/store/KdsIdListModel.h"

#include <QString>

// The rows of the Speed of service screen, as its lists show them: texts
// already formatted, numbers kept for drawing.

// One hour of one day's chart.
struct KdsServiceHourRow {
    int hour = 0;
    int tickets = 0;
    int late = 0;
    double averageMinutes = -1; // -1: nothing finished that hour
    QString averageText;        // "" when none
    // The hour before's average, where the chart's line comes from; -1: none.
    double previousAverageMinutes = -1;

    bool operator==(const KdsServiceHourRow &) const = default;
};

class KdsServiceHourModel : public KdsIdListModel<KdsServiceHourRow> {
    Q_OBJECT
public:
    enum Role {
        HourRole = Qt::UserRole + 1,
        TicketsRole,
        LateRole,
        AverageMinutesRole,
        AverageTextRole,
        PreviousAverageMinutesRole
    };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsServiceHourRow> &rows) { apply(rows); }

protected:
    QString rowId(const KdsServiceHourRow &row) const override { return QString::number(row.hour); }
};

// A station or a service mode: count, average, 90th percentile, late share.
struct KdsServiceGroupRow {
    QString key;
    QString name;
    int tickets = 0;
    int finished = 0;
    QString averageText;
    QString p90Text;
    QString lateShareText;
    double lateShare = 0;

    bool operator==(const KdsServiceGroupRow &) const = default;
};

class KdsServiceGroupModel : public KdsIdListModel<KdsServiceGroupRow> {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        TicketsRole,
        FinishedRole,
        AverageTextRole,
        P90TextRole,
        LateShareTextRole,
        LateShareRole
    };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsServiceGroupRow> &rows) { apply(rows); }

protected:
    QString rowId(const KdsServiceGroupRow &row) const override { return row.key; }
};

// One of the day's slowest dishes against its target.
struct KdsServiceDishRow {
    QString key;
    QString name;
    int lines = 0;
    QString averageText;
    QString slowestText;
    QString targetText;
    bool overTarget = false;
    int late = 0;

    bool operator==(const KdsServiceDishRow &) const = default;
};

class KdsServiceDishModel : public KdsIdListModel<KdsServiceDishRow> {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        LinesRole,
        AverageTextRole,
        SlowestTextRole,
        TargetTextRole,
        OverTargetRole,
        LateRole
    };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsServiceDishRow> &rows) { apply(rows); }

protected:
    QString rowId(const KdsServiceDishRow &row) const override { return row.key; }
};
