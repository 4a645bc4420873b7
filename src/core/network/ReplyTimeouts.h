#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkReply;
class Scheduler;
class TimerHandle;

// Limits by what happened on the socket: until the first bytes of the request
// are out (a free connection, the TCP and TLS handshakes), until the whole
// request is out, and from then until the whole answer is in.
struct ApiTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds send{15'000};
    std::chrono::milliseconds receive{30'000};
};

// The one way an HTTP exchange is timed: watches a reply through its phases
// and aborts it when the limit of the phase it is in runs out. Lives as a
// child of the reply.
class ReplyTimeouts : public QObject {
    Q_OBJECT
public:
    enum class Phase { Connecting, Sending, Receiving };

    ReplyTimeouts(QNetworkReply *reply, Scheduler &scheduler, ApiTimeouts limits);
    ~ReplyTimeouts() override;

    // The phase whose limit ran out and aborted the reply; none otherwise.
    std::optional<Phase> expired() const { return m_expired; }
    // "connecting took longer than 10 s", for the phase that expired.
    QString expiredMessage() const;
    // The reply finished: no limit applies any more.
    void stop();

private:
    void start(Phase phase);

    QNetworkReply *m_reply;
    Scheduler &m_scheduler;
    ApiTimeouts m_limits;
    Phase m_phase = Phase::Connecting;
    std::optional<Phase> m_expired;
    bool m_stopped = false;
    std::unique_ptr<TimerHandle> m_timer;
};
