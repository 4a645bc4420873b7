#pragma once

#include <QDateTime>
#include <QHash>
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

// One answer of the simulated POS, before faults and transport.
struct SimReply {
    int status = 200;
    QJsonValue body;            // JSON answer; ignored when raw is set
    QByteArray raw;             // a non-JSON body (images)
    QByteArray contentType;     // defaults to application/json

    static SimReply json(QJsonValue body, int status = 200) { return {status, std::move(body), {}, {}}; }
    static SimReply error(int status, const QString &detail, const QString &code = {});
};

struct SimLine {
    QString id;
    QString productId;
    QString productName;
    int quantity = 0;         // fired pieces
    int orderedQuantity = 0;
    int readyQuantity = 0;
    QString itemStatus = QStringLiteral("PENDING");
    QString unit = QStringLiteral("pcs");
    std::optional<double> firedWeight;
    QDateTime firedAt;
    QStringList groupIds;
    bool takeaway = false;
    QString notes;
    QString comboName;
    QString comboInstanceId;
    QString variantId;
    QString variantName;
    QJsonArray modifiers;
};

struct SimCancellation {
    QString id;
    QString orderId;
    QString itemId;
    QString productId;
    QString productName;
    QString variantName;
    int quantity = 0;
    std::optional<double> weight;
    QString unit = QStringLiteral("pcs");
    QString note;
    QString reason;
    QDateTime createdAt;
    std::optional<QDateTime> acknowledgedAt;
    QStringList groupIds; // kept to route the cancellation to its stations
};

struct SimOrder {
    QString id;
    int orderNumber = 0;
    QString label;
    QString orderType = QStringLiteral("DINE_IN");
    QString source = QStringLiteral("OWN");
    QString status = QStringLiteral("NEW");
    QString tableId;
    std::optional<int> tableNumber;
    QString placeName;
    QString waiterName;
    QString customerName;
    std::optional<int> guestCount;
    QString notes;
    bool frozen = false;
    bool paid = false;
    bool stop = false;
    QString stopReason;
    bool served = false;
    bool stopAcknowledged = false; // a stopped order the kitchen let go: out of the kitchen for good
    bool cancelledByPos = false; // the kitchen cannot bring it back
    int version = 1;
    QDateTime createdAt;
    QDateTime firedAt;
    QList<SimLine> items;
    QList<SimCancellation> cancellations;

    bool allFiredReady() const;
    bool hasGroup(const QStringList &groups) const;
};

// The kitchen a POS keeps: the fixture (stations, menu, staff, targets), the
// open orders and the rules they follow. It knows nothing about HTTP; every
// request of the kitchen API maps onto one method answering a SimReply.
class SimKitchen : public QObject {
    Q_OBJECT
public:
    // How long served orders are remembered and cancelled ones stay listed.
    static constexpr int kServedForgetMs = 10 * 60 * 1000;
    static constexpr int kCancelledListedMs = 2 * 60 * 1000;
    // The oldest an order added by hand may claim to be: a week.
    static constexpr int kMaxAgeMinutes = 7 * 24 * 60;

    SimKitchen(Scheduler &scheduler, QObject *parent = nullptr);
    ~SimKitchen() override;

    // Loads a fixture (JSON text); on failure keeps the current one.
    bool loadFixture(const QByteArray &json, QString *error = nullptr);
    // Drops every order and builds the fixture's opening orders again.
    void reset();

    const QJsonObject &fixture() const { return m_fixture; }

    // Kitchen API. groupIds empty = every station. host builds photo URLs.
    SimReply feed(const QStringList &groupIds) const;
    SimReply groups() const;
    SimReply employees() const;
    SimReply verifyPin(const QJsonValue &body) const;
    SimReply product(const QString &productId, const QString &baseUrl) const;
    SimReply productImage(const QString &productId) const;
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
    QJsonObject lineJson(const SimLine &line, const QStringList &groupIds = {}) const;
    // Every order the feed would show without a station filter.
    QJsonArray ordersJson() const;
    QJsonObject productSpec(const QString &productId) const;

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
    std::optional<SimLine> makeLine(const QJsonObject &spec, const QString &comboName,
                                    const QString &comboInstanceId, QString *error);
    QString nextId(const char *prefix);

    Scheduler &m_scheduler;
    QJsonObject m_fixture;
    QHash<QString, QJsonObject> m_products;
    QHash<QString, QJsonObject> m_combos;
    QList<SimOrder> m_orders;
    std::map<QString, std::unique_ptr<TimerHandle>> m_removalTimers;
    int m_nextNumber = 101;
    quint64 m_nextId = 1;
};

// The built-in fixture, compiled in as a resource.
QByteArray simBuiltInFixture();
QString simIso(const QDateTime &time);
