/*
 * Keeps a list of accepted WebSockets that broadcasts and shutdowns walk. A socket enters the list
 * when its upgrade is accepted and leaves it in its own disconnected handler, so closing only
 * starts the removal. Kitchen changes and streamed events both go out through send(), while pongs
 * go straight to the socket that asked. The fault settings are read at each step, so switching one
 * affects sockets that are already open.
 */
#include "SimLiveChannel.h"

#include "SimFaults.h"
#include "SimKitchen.h"
#include "SimLog.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

SimLiveChannel::SimLiveChannel(SimKitchen &kitchen, SimFaults &faults, QObject *parent)
    : QObject(parent), m_kitchen(kitchen), m_faults(faults)
{
}

SimLiveChannel::~SimLiveChannel()
{
    // Signals are cut before the abort; otherwise the disconnected handler could remove entries
    // from the list during this loop and emit from a half-destroyed object.
    for (const Socket &s : std::as_const(m_sockets)) {
        s.socket->disconnect(this);
        s.socket->abort();
        delete s.socket;
    }
    m_sockets.clear();
}

void SimLiveChannel::accept(QHttpServer &server)
{
    while (server.hasPendingWebSocketConnections()) {
        // release() takes the socket out of its unique_ptr, so from here each path must delete it
        // itself.
        QWebSocket *socket = server.nextPendingWebSocketConnection().release();
        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        // A refused socket never joins the list, so neither connected nor disconnected is emitted
        // for it.
        if (m_faults.isRefusing() || url.path() != QLatin1String("/ws")) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->deleteLater();
            continue;
        }
        Socket entry{socket, query.queryItemValue(QStringLiteral("deviceId"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("role"), QUrl::FullyDecoded)};
        m_sockets.append(entry);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            const qsizetype index = std::find_if(m_sockets.begin(), m_sockets.end(),
                                                 [&](const Socket &s) { return s.socket == socket; }) - m_sockets.begin();
            // When the socket is not found, index equals the list size and nothing is removed or
            // announced.
            if (index < m_sockets.size()) {
                // Copied before removeAt() destroys the entry; listeners of disconnected then see
                // count() already lowered.
                const QString deviceId = m_sockets.at(index).deviceId;
                m_sockets.removeAt(index);
                qCInfo(lcPosSim).noquote() << "WS closed" << deviceId;
                Q_EMIT disconnected(deviceId);
            }
            // Deferred because the socket is still emitting the signal that runs this handler.
            socket->deleteLater();
        });
        qCInfo(lcPosSim).noquote() << "WS open deviceId=" + entry.deviceId << "role=" + entry.role;
        Q_EMIT connected(entry.deviceId, entry.role);
    }
}

void SimLiveChannel::onText(QWebSocket *socket, const QString &text)
{
    // Anything but a ping object is ignored, malformed text included.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || doc.object().value(QLatin1String("type")).toString() != QLatin1String("ping"))
        return;
    if (m_faults.silentPings())
        return;
    socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
}

void SimLiveChannel::send(const QString &type, const QJsonObject &payload)
{
    if (m_faults.silentEvents())
        return;
    const QString message = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("payload"), payload}})
            .toJson(QJsonDocument::Compact));
    for (const Socket &s : std::as_const(m_sockets))
        s.socket->sendTextMessage(message);
    // Emitted even with no screen connected, but not when events are silenced.
    Q_EMIT eventPushed(type);
}

void SimLiveChannel::streamEvent()
{
    const QJsonArray orders = m_kitchen.ordersJson();
    QJsonObject payload;
    // With no orders the pick is skipped and the payload stays an empty object.
    if (!orders.isEmpty()) {
        const QJsonObject order = orders.at(m_faults.pick(int(orders.size()))).toObject();
        payload = QJsonObject{{QStringLiteral("orderId"), order.value(QLatin1String("id"))},
                              {QStringLiteral("version"), order.value(QLatin1String("version"))}};
    }
    send(QStringLiteral("order.updated"), payload);
}

void SimLiveChannel::closeAll()
{
    // Iterates over a copy, since a disconnect handled during the loop removes its entry from
    // m_sockets.
    const QList<Socket> sockets = m_sockets;
    for (const Socket &s : sockets)
        s.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closed by the simulator"));
}

void SimLiveChannel::abortAll()
{
    const QList<Socket> sockets = m_sockets;
    for (const Socket &s : sockets)
        s.socket->abort();
}

// In order of acceptance; a device with two open sockets appears twice, and one that sent no
// deviceId gives an empty string.
QStringList SimLiveChannel::deviceIds() const
{
    QStringList ids;
    for (const Socket &s : m_sockets)
        ids.append(s.deviceId);
    return ids;
}
