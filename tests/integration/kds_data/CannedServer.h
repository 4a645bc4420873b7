/*
 * Collects the bytes of each connection until a whole request has arrived, records its request
 * line and body, counts it, then answers or parks the socket. Everything is driven by socket
 * signals, so a test must run an event loop while it waits. The status, body and content type are
 * read when a reply is written, and hold when a request completes, so a parked request gets
 * whatever answer is set at release().
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A one-trick HTTP server on 127.0.0.1: every request gets the same answer,
// written exactly as set (status, content type, raw body), so a test can serve
// what no well-behaved server would. With hold set, answers wait for release().
class CannedServer : public QObject {
public:
    CannedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void answer(int status, QByteArray body, QByteArray contentType = "application/json")
    {
        m_status = status;
        m_body = std::move(body);
        m_contentType = std::move(contentType);
    }
    bool hold = false;
    void release()
    {
        // The list is emptied before any reply goes out, so a second release() cannot answer the
        // same socket again. A socket deleted after its client hung up reads as null and is
        // skipped.
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                reply(socket);
    }
    QByteArray lastRequestLine() const { return m_lastRequestLine; }
    QByteArray lastBody() const { return m_lastBody; }
    int requestCount() const { return m_count; }

private:
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // TCP may deliver a request in pieces: with the blank line at offset 100 and a
        // Content-Length of 20, nothing happens until 124 bytes are buffered.
        if (buffer.size() < end + 4 + length)
            return;
        m_lastRequestLine = buffer.left(buffer.indexOf("\r\n"));
        m_lastBody = buffer.mid(end + 4, length);
        // This ends the life of buffer, a reference into the hash, so the line and body are copied
        // out first.
        m_buffers.remove(socket);
        ++m_count;
        if (hold)
            m_held.append(socket);
        else
            reply(socket);
    }
    void reply(QTcpSocket *socket)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + " Canned\r\n";
        if (!m_contentType.isEmpty())
            reply += "Content-Type: " + m_contentType + "\r\n";
        reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    QByteArray m_lastRequestLine;
    QByteArray m_lastBody;
    int m_count = 0;
};
