/*
 * Accepts local WebSocket clients and turns what they do into lists and counters that a test can
 * poll. Each accepted socket becomes a child of this object and is tracked by a guarded pointer,
 * and the send and close methods go to all clients still alive. Everything happens on the event
 * loop, so a test must let the loop run before a value changes. The recorded lists and the ping
 * count only grow, and so cover closed connections too.
 */
#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

// A WebSocket server on 127.0.0.1 for the channel tests: records what the
// client asks and sends, answers pings unless told not to, closes on demand.
class LocalWsServer : public QObject {
    Q_OBJECT
public:
    explicit LocalWsServer(QObject *parent = nullptr)
        : QObject(parent), m_server(QStringLiteral("kds-test"), QWebSocketServer::NonSecureMode)
    {
        connect(&m_server, &QWebSocketServer::newConnection, this, &LocalWsServer::accept);
    }

    ~LocalWsServer() override
    {
        // Sockets report their end while being destroyed: not to this object any more.
        for (const auto &c : std::as_const(m_clients))
            if (c)
                QObject::disconnect(c, nullptr, this, nullptr);
        // As children the sockets would otherwise be deleted by the QObject base, after the
        // members are gone. Deleting them here ends them while m_server still exists.
        qDeleteAll(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly));
    }

    // Port 0 lets the system pick a free one; port() and baseUrl() are useful only after this has
    // succeeded.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void stopListening() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Counts every client accepted so far, closed ones included, which is how a test recognises a
    // reconnect.
    int connectionCount() const { return int(m_requests.size()); }
    int openCount() const
    {
        int n = 0;
        for (const auto &c : m_clients)
            n += (c && c->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
        return n;
    }
    QList<QUrl> requests() const { return m_requests; }
    int pings() const { return m_pings; }
    QList<int> closeCodes() const { return m_closeCodes; }
    QStringList otherTexts() const { return m_otherTexts; }
    void setAnswerPings(bool on) { m_answerPings = on; }

    void sendText(const QString &text)
    {
        for (const auto &c : m_clients)
            if (c)
                c->sendTextMessage(text);
    }
    void sendBinary(const QByteArray &data)
    {
        for (const auto &c : m_clients)
            if (c)
                c->sendBinaryMessage(data);
    }
    void closeAll()
    {
        for (const auto &c : m_clients)
            if (c)
                c->close(QWebSocketProtocol::CloseCodeGoingAway);
    }

private:
    void accept()
    {
        // Several clients may be waiting behind one signal, so they are taken until none is left.
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            m_requests.append(socket->requestUrl());
            m_clients.append(socket);
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
                // Compared as exact text: a ping with other spacing would land in the other texts
                // and get no pong.
                if (text == QLatin1String("{\"type\":\"ping\"}")) {
                    ++m_pings;
                    if (m_answerPings)
                        socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
                } else {
                    m_otherTexts.append(text);
                }
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                m_closeCodes.append(int(socket->closeCode()));
            });
        }
    }

    QWebSocketServer m_server;
    // Entries are not removed when a client leaves. A deleted socket turns its entry null, hence
    // the check in each loop.
    QList<QPointer<QWebSocket>> m_clients;
    QList<QUrl> m_requests;
    QList<int> m_closeCodes;
    QStringList m_otherTexts;
    int m_pings = 0;
    bool m_answerPings = true;
};
