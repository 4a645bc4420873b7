#pragma once

#include "PosSimulatorOptions.h"
#include "SimKitchen.h"
#include "SimRequestRecord.h"

#include "core/async/Scheduler.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class SimAdminRoutes;
class SimDnsSd;
class SimFaults;
class SimGenerator;
class SimLiveChannel;

// A stand-in POS server: the kitchen REST API, the live channel on /ws, admin
// requests under /sim/ and switchable faults. Tests start it in-process on
// port 0; kds-pos-sim runs it as a program. This is its HTTP front: it
// listens, routes each request (the kitchen API to SimKitchen and SimFixture,
// /sim/ to SimAdminRoutes), applies the faults of SimFaults to the answers,
// honours idempotency keys and keeps the request log; the live channel is
// SimLiveChannel.
class PosSimulator : public QObject {
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    explicit PosSimulator(PosSimulatorOptions options = {}, Scheduler &scheduler = SystemScheduler::instance(),
                          QObject *parent = nullptr);
    ~PosSimulator() override;

    bool start(QString *error = nullptr);
    quint16 port() const { return m_port; }
    QString baseUrl() const;          // "http://127.0.0.1:<port>" ("https://" with TLS)
    QString webSocketUrl() const;     // "ws://127.0.0.1:<port>/ws" ("wss://" with TLS)
    const PosSimulatorOptions &options() const { return m_options; }
    SimKitchen &kitchen() { return *m_kitchen; }

    // What the POS side does, as the /sim/ requests do it. Each returns the
    // order as JSON (empty on failure, with the reason in *error).
    QJsonObject addOrder(const QJsonObject &spec, QString *error = nullptr);
    QJsonObject addLine(const QString &orderId, const QJsonObject &spec, QString *error = nullptr);
    QJsonObject stopOrder(const QString &orderId, const QString &reason = {}, QString *error = nullptr);
    QJsonObject cancelOrder(const QString &orderId, const QString &reason = {}, QString *error = nullptr);
    // Cancels quantity pieces of one line (0 = all of it); returns the cancellation id.
    QString cancelLine(const QString &orderId, const QString &itemId, int quantity = 0,
                       const QString &reason = {}, QString *error = nullptr);
    QJsonObject freezeOrder(const QString &orderId, bool frozen = true, QString *error = nullptr);
    QJsonObject payOrder(const QString &orderId, bool paid = true, QString *error = nullptr);
    void reset();
    // One step of the order generator, now (whether or not it runs on its own).
    void generateOnce();
    void setGenerator(bool enabled, double rushRate = 0);

    // Faults. Admin requests under /sim/ are never affected.
    void setResponseDelay(int ms);          // every answer waits this long (on the scheduler)
    void setFeedDelay(int ms);              // the orders feed waits this much longer
    // An "order.updated" for some open order every ms, changing nothing: other
    // tills and screens at work. 0 = none.
    void setEventStream(int ms);
    void setErrorRate(int percent);         // that share of answers is a 500 with a "detail"
    void setMalformedJson(bool on);         // answers are cut-off JSON; nothing is changed
    void setMalformedFeed(bool on);         // only the orders feed is cut-off JSON
    void setSilentPings(bool on);           // pings stay unanswered
    void setSilentEvents(bool on);          // the live channel stays open but announces nothing
    void closeAllWebSockets();
    void dropSocketsEvery(int seconds);     // aborts every open connection that often; 0 = never
    void refuseConnections(int seconds);    // stops listening for that long (on the scheduler)
    QJsonObject faults() const;
    void clearFaults();

    // What tests look at.
    QJsonArray ordersJson() const { return m_kitchen->ordersJson(); }
    QJsonObject orderJson(const QString &orderId) const;
    HeaderList lastRequestHeaders() const { return m_lastHeaders; }
    QByteArray lastRequestHeader(const QByteArray &name) const; // case-insensitive; empty when absent
    QString lastRequestMethod() const { return m_lastMethod; }
    QString lastRequestTarget() const { return m_lastTarget; } // path and query as received
    QByteArray lastRequestBody() const { return m_lastBody; }
    int requestCount() const { return m_requestCount; }
    // When each change became visible in the feed, on the machine's monotonic
    // clock (so a display's own timing compares with it), oldest first.
    struct ChangeNote {
        QString type;
        QString orderId;
        int version = 0;
        qint64 monotonicNs = 0;
    };
    QList<ChangeNote> changeNotes() const { return m_changeNotes; }
    static constexpr int kChangeNoteMemory = 5000;
    // The latest requests, oldest first (at most kRequestLogSize).
    QList<SimRequestRecord> requestLog() const { return m_requestLog; }
    void clearRequestLog() { m_requestLog.clear(); }
    static constexpr int kRequestLogSize = 500;
    int webSocketCount() const;
    QStringList webSocketDeviceIds() const;
    bool isRefusing() const;

Q_SIGNALS:
    void requestHandled(const QString &method, const QString &target, int status);
    void webSocketConnected(const QString &deviceId, const QString &role);
    void webSocketDisconnected(const QString &deviceId);
    void eventPushed(const QString &type);

private:
    struct Cached {
        QString request; // method and path the key was first used with
        SimReply reply;
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    std::optional<SimReply> adminRefusal(const QHttpServerRequest &request) const;
    SimReply route(const QString &method, const QStringList &segments, const QHttpServerRequest &request,
                   const QJsonValue &body);
    SimReply routeApi(const QString &method, const QStringList &segments, const QHttpServerRequest &request,
                      const QJsonValue &body);
    void write(QHttpServerResponder &responder, const SimReply &reply, bool malformed);
    void onKitchenChanged(const QString &type, const QJsonObject &payload);
    void stopListening();
    void dropConnections();
    void keep(std::unique_ptr<TimerHandle> timer);

    PosSimulatorOptions m_options;
    Scheduler &m_scheduler;
    std::unique_ptr<SimKitchen> m_kitchen;
    std::unique_ptr<QHttpServer> m_http;
    QTcpServer *m_tcp = nullptr;
    std::unique_ptr<SimGenerator> m_generator;
    std::unique_ptr<SimDnsSd> m_dnsSd;
    quint16 m_port = 0;
    std::unique_ptr<SimFaults> m_faults;
    std::unique_ptr<SimLiveChannel> m_live;
    std::unique_ptr<SimAdminRoutes> m_admin;
    std::unique_ptr<TimerHandle> m_refuseTimer;
    std::vector<std::unique_ptr<TimerHandle>> m_pending;

    QHash<QString, Cached> m_idempotency;
    QStringList m_idempotencyOrder;

    HeaderList m_lastHeaders;
    QString m_lastMethod;
    QString m_lastTarget;
    QByteArray m_lastBody;
    int m_requestCount = 0;
    QList<SimRequestRecord> m_requestLog;
    QList<ChangeNote> m_changeNotes;
};
