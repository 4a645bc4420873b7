#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

class QHttpServer;
class QWebSocket;
class SimFaults;
class SimKitchen;

// The live channel on /ws: takes the screens' WebSockets, answers their pings
// with pongs, announces every change of the kitchen to all of them, and
// streams events that change nothing when that fault is on.
class SimLiveChannel : public QObject {
    Q_OBJECT
public:
    SimLiveChannel(SimKitchen &kitchen, SimFaults &faults, QObject *parent = nullptr);
    ~SimLiveChannel() override;

    // Takes the upgrades the server holds; refused while the server refuses
    // connections or for another path.
    void accept(QHttpServer &server);
    // {"type": type, "payload": payload} to every screen, unless events are silenced.
    void send(const QString &type, const QJsonObject &payload);
    // An "order.updated" for a random open order (no payload when none), as
    // another till would announce; not a change of the kitchen.
    void streamEvent();
    void closeAll();
    void abortAll();

    int count() const { return int(m_sockets.size()); }
    QStringList deviceIds() const;

Q_SIGNALS:
    void connected(const QString &deviceId, const QString &role);
    void disconnected(const QString &deviceId);
    void eventPushed(const QString &type);

private:
    struct Socket {
        QWebSocket *socket = nullptr;
        QString deviceId;
        QString role;
    };

    void onText(QWebSocket *socket, const QString &text);

    SimKitchen &m_kitchen;
    SimFaults &m_faults;
    QList<Socket> m_sockets;
};
