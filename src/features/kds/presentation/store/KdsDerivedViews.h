#pragma once

#include "core/providers/AppContainer.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/domain/entities/OrderEntity.h"
#include "features/kds/presentation/store/KdsState.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>

class Scheduler;
class TimerHandle;

// Ticket counts over all tickets of the board (not the filtered list).
struct KdsOrdersStats {
    int cookingCount = 0;
    int newCount = 0;
    int readyCount = 0;
    int stopCount = 0;
    int totalCount = 0;
    bool operator==(const KdsOrdersStats &) const = default;
};
KdsOrdersStats kdsOrdersStats(const QList<OrderEntity> &orders);

// The home dashboard's counters; all zero until the board has loaded once.
struct KdsHomeCounts {
    int newCount = 0;
    int cookingCount = 0;
    int readyCount = 0;
    int dishCount = 0;
    int totalCount = 0;
    static const KdsHomeCounts zero;
    bool operator==(const KdsHomeCounts &) const = default;
};
KdsHomeCounts kdsHomeCounts(const KdsState &state, const KdsOrdersStats &stats);

// Lines of this station by status; always the three statuses.
QMap<KitchenItemStatus, int> kdsLineCountByStatus(const QList<OrderEntity> &orders);
// Open (not ready) lines per station id, other stations' lines included.
QMap<QString, int> kdsLineCountByGroup(const QList<OrderEntity> &orders);

// A value computed from other holders, recomputed when they change; signals
// only when the value really changed, so an unchanged refresh touches nothing.
class KdsDerivedBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

template <typename T>
class KdsDerived final : public KdsDerivedBase {
public:
    explicit KdsDerived(std::function<T()> compute) : m_compute(std::move(compute)), m_value(m_compute()) {}
    const T &value() const { return m_value; }
    void recompute()
    {
        T next = m_compute();
        if (next == m_value)
            return;
        m_value = std::move(next);
        Q_EMIT changed();
    }

private:
    std::function<T()> m_compute;
    T m_value;
};

// The local time, published once a second, and only while someone listens to
// nowChanged: the timer stops with the last listener.
class KdsClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
public:
    explicit KdsClock(Scheduler &scheduler, QObject *parent = nullptr);
    ~KdsClock() override;
    QDateTime now() const { return m_now; }
    bool isRunning() const;

Q_SIGNALS:
    void nowChanged(const QDateTime &now);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    Scheduler &m_scheduler;
    QDateTime m_now;
    std::unique_ptr<TimerHandle> m_timer;
    int m_watchers = 0;
};

// The station list of the server, fetched once per holder life: loading,
// then data or error. Its reader invalidates kdsGroupsProvider when it closes
// so the next opening fetches again.
class KdsGroupsHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groupsVariant NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    enum class Status { loading, data, error };
    explicit KdsGroupsHolder(QFuture<QList<QJsonObject>> fetch, QObject *parent = nullptr);

    Status status() const { return m_status; }
    QString statusName() const;
    const QList<QJsonObject> &groups() const { return m_groups; }
    QVariantList groupsVariant() const;
    QString error() const { return m_error; }

Q_SIGNALS:
    void changed();

private:
    Status m_status = Status::loading;
    QList<QJsonObject> m_groups;
    QString m_error;
};

using KdsFilteredOrders = KdsDerived<QList<OrderEntity>>;
using KdsOrdersStatsValue = KdsDerived<KdsOrdersStats>;
using KdsHomeCountsValue = KdsDerived<KdsHomeCounts>;
using KdsLineCountByStatus = KdsDerived<QMap<KitchenItemStatus, int>>;
using KdsLineCountByGroup = KdsDerived<QMap<QString, int>>;

extern const Provider<KdsClock> kdsClockProvider;
extern const Provider<KdsFilteredOrders> filteredOrdersProvider;
extern const Provider<KdsOrdersStatsValue> ordersStatsProvider;
extern const Provider<KdsHomeCountsValue> kdsHomeCountsProvider;
// The instant of the first read; kept for the whole run.
extern const Provider<QDateTime> kdsSessionStartedAtProvider;
extern const Provider<KdsLineCountByStatus> lineCountByStatusProvider;
extern const Provider<KdsLineCountByGroup> lineCountByGroupProvider;
extern const Provider<KdsGroupsHolder> kdsGroupsProvider;
