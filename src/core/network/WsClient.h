#pragma once

#include "core/providers/AppContainer.h"

#include <QAbstractSocket>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QWebSocket;
class Scheduler;
class TimerHandle;

// Something changed on the server; the type says what ("order.created", ...).
struct KdsWsEvent {
    QString type;
};

// What one text message from the server says.
struct KdsWsMessage {
    enum class Kind { ignored, pong, event };
    Kind kind = Kind::ignored;
    QString type;
    // Why an unreadable message was ignored; empty otherwise.
    QString decodeError;
};

// The live channel to the POS server. It carries no board data: each message
// only tells the board store to refetch. Its job is to stay connected:
// reconnect with backoff and jitter, and drop a connection that stops
// answering pings.
class WsClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeartbeatInterval{15'000};
    static constexpr int kMaxMissedPongs = 3;
    static constexpr qint64 kBackoffBaseMs = 1'000;
    static constexpr qint64 kBackoffCapMs = 30'000;
    static constexpr qint64 kMinDelayMs = 50;
    // A server that accepts the socket but never finishes the handshake would
    // otherwise hold the single attempt forever.
    static constexpr std::chrono::milliseconds kHandshakeTimeout{10'000};
    static inline const QString kRole = QStringLiteral("kds");

    WsClient(const QString &baseUrl, QString deviceId, Scheduler &scheduler, QObject *parent = nullptr);
    ~WsClient() override;

    // "https" becomes "wss", anything else "ws"; the path is always "/ws".
    static QUrl toWsUrl(const QString &baseUrl);

    QUrl channelUrl() const { return m_url; }
    // The URL of one attempt: the channel URL with deviceId and role.
    QUrl attemptUrl() const;

    // Starts connecting (at once); later failures retry with backoff forever.
    void connect();
    // Closes the connection with code 1000 and stops every timer; no event is
    // published afterwards.
    QFuture<void> dispose();

    bool isDisposed() const { return m_disposed; }
    bool isConnected() const { return m_socket && m_established; }
    int attempts() const { return m_attempts; }
    int missedPongs() const { return m_missedPongs; }
    // A reconnect is waiting for its timer.
    bool hasPendingAttempt() const;
    // A JSON object with a text "type"; anything else is ignored.
    static KdsWsMessage readMessage(const QString &text);
    // The wait before the next attempt after `attempts` failed ones, with
    // `random` in [0, 1) as the jitter draw.
    static std::chrono::milliseconds backoffFor(int attempts, double random);

Q_SIGNALS:
    // Every server message except "pong"; any number of listeners.
    void events(const KdsWsEvent &event);
    // Connection state changes, for tests and diagnostics.
    void connectedChanged(bool connected);

private:
    std::chrono::milliseconds backoffDelay();
    void scheduleConnect(bool immediate = false);
    void attemptConnect();
    void onEstablished();
    void onDisconnect(const QString &reason);
    void startHeartbeat();
    void onHeartbeat();
    void onMessage(const QString &text);
    void dropSocket(bool closeNormally);

    QUrl m_url;
    QString m_deviceId;
    Scheduler &m_scheduler;
    QWebSocket *m_socket = nullptr;
    bool m_established = false;
    std::unique_ptr<TimerHandle> m_heartbeat;
    std::unique_ptr<TimerHandle> m_connectTimer;
    std::unique_ptr<TimerHandle> m_handshakeTimer;
    int m_missedPongs = 0;
    int m_attempts = 0;
    bool m_disposed = false;
    bool m_eventsClosed = false;
};

// One live channel per stored connection; rebuilt (and the old one closed)
// when the connection changes. Fails with StateError before setup.
extern const Provider<WsClient> wsClientProvider;
