/*
 * Keeps one WebSocket open and turns its text messages into events. connect() schedules an
 * attempt, attemptConnect() opens a socket, and onEstablished() starts the heartbeat. A failed
 * attempt, a closed socket, a handshake timeout and missed pongs all end in onDisconnect(), which
 * drops the socket and schedules the next attempt. m_socket names the current socket, and handlers
 * ignore signals from another one. dispose() is final: connect() does nothing after it.
 */
#include "core/network/WsClient.h"

#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "core/network/ApiClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslError>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

WsClient::WsClient(const QString &baseUrl, QString deviceId, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_url(toWsUrl(baseUrl)), m_deviceId(std::move(deviceId)), m_scheduler(scheduler)
{
}

WsClient::~WsClient()
{
    if (!m_disposed)
        (void)dispose();
}

QUrl WsClient::toWsUrl(const QString &baseUrl)
{
    QUrl url(baseUrl.trimmed());
    url.setScheme(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                          : QStringLiteral("ws"));
    // The base URL's own path, query and fragment are discarded, so a base address with a sub-path
    // still leads to "/ws" at the root.
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl WsClient::attemptUrl() const
{
    QUrl url = m_url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), m_deviceId);
    query.addQueryItem(QStringLiteral("role"), kRole);
    url.setQuery(query);
    return url;
}

void WsClient::connect()
{
    if (m_disposed)
        return;
    m_attempts = 0;
    scheduleConnect(true);
}

std::chrono::milliseconds WsClient::backoffFor(int attempts, double random)
{
    if (attempts <= 0)
        return std::chrono::milliseconds(0);
    // Attempts grow without limit while the server is away; the clamp keeps the shift within what
    // a 64-bit value can hold.
    const int exponent = std::min(attempts - 1, 20); // far beyond the cap already
    const qint64 base = std::min<qint64>(kBackoffBaseMs << exponent, kBackoffCapMs);
    // Jitter is up to 20% either way. After 3 attempts the base is 4'000 ms: a draw of 0 gives
    // 3'200 ms and 0.75 gives 4'400 ms. The cap applies before the jitter, so a capped wait can
    // come close to 36 s.
    const auto jitter = static_cast<qint64>(std::trunc(double(base) * 0.2 * (2.0 * random - 1.0)));
    return std::chrono::milliseconds(std::max(base + jitter, kMinDelayMs));
}

std::chrono::milliseconds WsClient::backoffDelay()
{
    // No draw for the immediate first attempt, so tests can line up their values.
    if (m_attempts <= 0)
        return std::chrono::milliseconds(0);
    return backoffFor(m_attempts, m_scheduler.nextRandom());
}

bool WsClient::hasPendingAttempt() const
{
    return m_connectTimer && m_connectTimer->isActive();
}

void WsClient::scheduleConnect(bool immediate)
{
    if (m_disposed)
        return;
    const auto delay = immediate ? std::chrono::milliseconds(0) : backoffDelay();
    m_connectTimer = m_scheduler.startOneShot(delay, [this] { attemptConnect(); });
}

void WsClient::attemptConnect()
{
    if (m_disposed)
        return;
    dropSocket(false);
    // Counted when the attempt starts, so after the first failure the count is 1 and the wait is
    // about 1 s.
    ++m_attempts;
    const QUrl url = attemptUrl();
    qCInfo(lcWs).noquote() << QStringLiteral("WS connect attempt #%1 → %2").arg(m_attempts).arg(url.toString());

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_established = false;
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket)
            onEstablished();
    });
    // Qt refuses an untrusted certificate itself; nothing here ignores that.
    auto certificateErrors = std::make_shared<QStringList>();
    QObject::connect(socket, &QWebSocket::sslErrors, this, [certificateErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            certificateErrors->append(error.errorString());
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket, certificateErrors](QAbstractSocket::SocketError error) {
        if (socket != m_socket)
            return;
        if (!m_established) {
            // The texts collected from sslErrors are used only when the handshake itself failed;
            // other errors keep the socket's own description.
            const bool refused = error == QAbstractSocket::SslHandshakeFailedError && !certificateErrors->isEmpty();
            qCWarning(lcWs).noquote() << QStringLiteral("WS connect failed: ")
                    + (refused ? untrustedCertificateMessage(*certificateErrors) : socket->errorString());
            onDisconnect(QStringLiteral("connect_failed"));
        } else {
            onDisconnect(QStringLiteral("error: ") + socket->errorString());
        }
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // An error usually comes with a disconnect. If the error was handled first, m_socket has
        // already moved on, so one loss schedules one reconnect.
        if (socket != m_socket)
            return;
        if (!m_established) {
            qCWarning(lcWs).noquote() << QStringLiteral("WS connect failed: ") + socket->errorString();
            onDisconnect(QStringLiteral("connect_failed"));
        } else {
            onDisconnect(QStringLiteral("done"));
        }
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == m_socket)
            onMessage(text);
    });
    // Byte frames carry nothing for this client: not listened to at all.

    m_handshakeTimer = m_scheduler.startOneShot(kHandshakeTimeout, [this, socket] {
        // The timer may outlast its attempt; only a socket that is still current and still
        // unestablished counts as timed out.
        if (socket != m_socket || m_established)
            return;
        qCWarning(lcWs).noquote() << QStringLiteral("WS connect failed: handshake timed out");
        onDisconnect(QStringLiteral("connect_failed"));
    });
    // Opened last, once the handlers and the handshake limit are in place.
    socket->open(url);
}

void WsClient::onEstablished()
{
    m_handshakeTimer.reset();
    m_established = true;
    // With the count at 0, the first reconnect after a live connection is lost has no delay;
    // backoff begins if that attempt fails too.
    m_attempts = 0;
    m_missedPongs = 0;
    startHeartbeat();
    Q_EMIT connectedChanged(true);
}

void WsClient::onDisconnect(const QString &reason)
{
    qCDebug(lcWs).noquote() << QStringLiteral("WS disconnect: ") + reason;
    // Read before dropSocket() clears the state it depends on. A failed attempt was never
    // connected, so it emits no change.
    const bool wasConnected = isConnected();
    m_heartbeat.reset();
    m_handshakeTimer.reset();
    dropSocket(false);
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    // Checked after the signal, because a listener may have called dispose() in response.
    if (!m_disposed)
        scheduleConnect();
}

void WsClient::dropSocket(bool closeNormally)
{
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // The state is cleared and the signals are cut before closing, since abort() can emit
    // disconnected() on the spot and would lead back into onDisconnect().
    m_socket = nullptr;
    m_established = false;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (closeNormally && socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // Pushes the close frame towards the network now, because the socket is about to be
        // deleted.
        socket->flush();
    } else {
        socket->abort();
    }
    // Deferred, because this often runs inside one of the socket's own signal handlers.
    socket->deleteLater();
}

void WsClient::startHeartbeat()
{
    m_heartbeat = m_scheduler.startPeriodic(kHeartbeatInterval, [this] { onHeartbeat(); });
}

void WsClient::onHeartbeat()
{
    if (!isConnected())
        return;
    ++m_missedPongs;
    // The count is raised before each ping and only a pong clears it; other messages do not. With
    // a limit of 3, pings at 15, 30 and 45 s may go unanswered, and the beat at 60 s drops the
    // connection.
    if (m_missedPongs > kMaxMissedPongs) {
        qCWarning(lcWs).noquote() << QStringLiteral("WS heartbeat missed → reconnect");
        onDisconnect(QStringLiteral("heartbeat"));
        return;
    }
    static const QString ping =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}})
                              .toJson(QJsonDocument::Compact));
    // An invalid socket is given the same result as a failed send, so both reconnect at once
    // instead of waiting for missed pongs.
    const qint64 sent = m_socket->isValid() ? m_socket->sendTextMessage(ping) : -1;
    if (sent <= 0) {
        const QString error = m_socket->errorString().isEmpty() ? QStringLiteral("socket is not open")
                                                                : m_socket->errorString();
        qCWarning(lcWs).noquote() << QStringLiteral("WS ping send failed: ") + error;
        onDisconnect(QStringLiteral("ping_failed"));
    }
}

KdsWsMessage WsClient::readMessage(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {.kind = KdsWsMessage::Kind::ignored, .type = {}, .decodeError = error.errorString()};
    // Valid JSON of the wrong shape is ignored without a decodeError, so onMessage() logs only
    // text that fails to parse.
    if (!doc.isObject())
        return {};
    const QJsonValue type = doc.object().value(QStringLiteral("type"));
    if (!type.isString())
        return {};
    if (type.toString() == QLatin1String("pong"))
        return {.kind = KdsWsMessage::Kind::pong, .type = type.toString(), .decodeError = {}};
    return {.kind = KdsWsMessage::Kind::event, .type = type.toString(), .decodeError = {}};
}

void WsClient::onMessage(const QString &text)
{
    const KdsWsMessage message = readMessage(text);
    if (!message.decodeError.isEmpty())
        qCWarning(lcWs).noquote() << QStringLiteral("WS decode failed: ") + message.decodeError;
    switch (message.kind) {
    case KdsWsMessage::Kind::ignored:
        return;
    case KdsWsMessage::Kind::pong:
        m_missedPongs = 0;
        return;
    case KdsWsMessage::Kind::event:
        if (!m_eventsClosed)
            Q_EMIT events(KdsWsEvent{message.type});
        return;
    }
}

QFuture<void> WsClient::dispose()
{
    // Set first, so nothing triggered by the steps below can schedule another attempt.
    m_disposed = true;
    m_connectTimer.reset();
    m_heartbeat.reset();
    m_handshakeTimer.reset();
    dropSocket(true);
    m_eventsClosed = true;
    return readyFuture();
}

const Provider<WsClient> wsClientProvider("wsClientProvider", [](ProviderRef &ref) {
    // Watched, so invalidating the configuration also drops this client. The scheduler below is
    // only read and has no such effect.
    auto config = ref.watch(connectionConfigProvider);
    const std::optional<QString> baseUrl = config->baseUrl();
    if (!baseUrl)
        throw StateError(QStringLiteral("wsClient requested before setup completed"));
    const QString deviceId = config->kdsDeviceId();
    auto scheduler = ref.read(schedulerProvider);
    // The client keeps a plain reference to the scheduler, so the scheduler is held until the
    // client is really deleted. The client is handed out idle; its user calls connect().
    auto client = laterDeletedHolder(new WsClient(*baseUrl, deviceId, *scheduler), {scheduler});
    // The disposal step does not prolong the client's life, yet closes the channel on invalidation
    // even if someone still holds the client.
    std::weak_ptr<WsClient> weak = client;
    ref.onDispose([weak] {
        if (auto c = weak.lock())
            (void)c->dispose();
    });
    return client;
});
