#pragma once

#include "SimFixture.h"
#include "SimOrder.h"
#include "SimOrderBuilder.h"
#include "SimReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class Scheduler;
class TimerHandle;

// The kitchen a POS keeps: the open orders and the rules they follow, on the
// menu of its fixture. It knows nothing about HTTP; every request that
// changes or lists orders maps onto one method answering a SimReply.
class SimKitchen : public QObject {
    Q_OBJECT
public:
    // How long served orders are remembered and cancelled ones stay listed.
    static constexpr int kServedForgetMs = 10 * 60 * 1000;
    static constexpr int kCancelledListedMs = 2 * 60 * 1000;

    SimKitchen(Scheduler &scheduler, QObject *parent = nullptr);
    ~SimKitchen() override;

    // Loads a fixture (JSON text); on failure keeps the current one.
    bool loadFixture(const QByteArray &json, QString *error = nullptr);
    // Drops every order and builds the fixture's opening orders again.
    void reset();

    const SimFixture &fixture() const { return m_fixture; }

    // Kitchen API. groupIds empty = every station.
    SimReply feed(const QStringList &groupIds) const;
    SimReply updateItemStatus(const QString &orderId, const QString &itemId, const QJsonValue &body);
    SimReply bulkStatus(const QStringList &groupIds, const QJsonValue &body);
    SimReply bump(const QString &orderId, const QStringList &groupIds);
    SimReply served(const QString &orderId);
    SimReply recall(const QString &orderId, const QStringList &groupIds, const QString &targetStatus);
    SimReply ackStop(const QString &orderId);
    SimReply ackCancellation(const QString &cancellationId, const QJsonValue &body);

    // What the POS side does (admin requests and the generator).
    SimReply addOrder(const QJsonObject &spec);
    SimReply addLine(const QString &orderId, const QJsonObject &spec);
    SimReply stopOrder(const QString &orderId, const QString &reason);
    // Cancels the whole order, or quantity pieces of one line when itemId is given
    // (quantity 0 = the whole line).
    SimReply cancel(const QString &orderId, const QString &itemId, int quantity, const QString &reason);
    SimReply setFrozen(const QString &orderId, bool frozen);
    SimReply setPaid(const QString &orderId, bool paid);

    // Orders still open on the POS (not served), in firing order.
    QList<SimOrder> openOrders() const;
    const SimOrder *order(const QString &orderId) const;
    QJsonObject orderJson(const SimOrder &order, const QStringList &groupIds = {}) const;
    // Every order the feed would show without a station filter.
    QJsonArray ordersJson() const;

Q_SIGNALS:
    // A change that the live channel announces: "order.created", "order.updated", ...
    void changed(const QString &type, const QJsonObject &payload);

private:
    SimOrder *findOrder(const QString &orderId);
    bool isListed(const SimOrder &order) const;
    void touch(SimOrder &order, const QString &type = QStringLiteral("order.updated"));
    void deriveStatus(SimOrder &order) const;
    void setLineStatus(SimLine &line, const QString &status) const;
    // Applies one ticket status text of the recall endpoint; empty on success,
    // else the error reply.
    std::optional<SimReply> applyTarget(SimOrder &order, const QStringList &groupIds, const QString &target);
    void scheduleRemoval(const QString &orderId, int delayMs);
    void cancelRemoval(const QString &orderId);
    QString nextId(const char *prefix);

    Scheduler &m_scheduler;
    SimFixture m_fixture;
    SimOrderBuilder m_orderBuilder;
    QList<SimOrder> m_orders;
    std::map<QString, std::unique_ptr<TimerHandle>> m_removalTimers;
    int m_nextNumber = 101;
    quint64 m_nextId = 1;
};
