/*
 * Holds one timer at a time over a network reply and swaps it as the exchange moves on. The
 * constructor arms the connecting limit; the reply's signals then call start() for the next phase,
 * which gets its full limit afresh. When a timer fires, the phase is recorded and the reply
 * aborted, and expiredMessage() can put that phase into words until the object goes with its
 * reply.
 */
#include "ReplyTimeouts.h"

#include "core/async/Scheduler.h"

#include <QNetworkReply>

namespace {

std::chrono::milliseconds limitOf(ReplyTimeouts::Phase phase, const ApiTimeouts &limits)
{
    switch (phase) {
    case ReplyTimeouts::Phase::Connecting: return limits.connect;
    case ReplyTimeouts::Phase::Sending: return limits.send;
    case ReplyTimeouts::Phase::Receiving: break;
    }
    return limits.receive;
}

QString durationText(std::chrono::milliseconds ms)
{
    // 10'000 ms reads "10 s" and 1'500 ms reads "1.5 s".
    return QString::number(double(ms.count()) / 1000.0) + QStringLiteral(" s");
}

} // namespace

ReplyTimeouts::ReplyTimeouts(QNetworkReply *reply, Scheduler &scheduler, ApiTimeouts limits)
    : QObject(reply), m_reply(reply), m_scheduler(scheduler), m_limits(limits)
{
    start(Phase::Connecting);
    // An answer that starts early (a refusal before the body is read) is
    // waited for as an answer.
    const auto receiving = [this] {
        // Both signals below lead here; without this check the second would restart the receive
        // limit.
        if (m_phase != Phase::Receiving)
            start(Phase::Receiving);
    };
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0 && m_phase == Phase::Connecting)
            start(Phase::Sending);
    });
    connect(reply, &QNetworkReply::requestSent, this, receiving);
    connect(reply, &QNetworkReply::metaDataChanged, this, receiving);
}

ReplyTimeouts::~ReplyTimeouts() = default;

QString ReplyTimeouts::expiredMessage() const
{
    if (!m_expired)
        return QString();
    QString what = QStringLiteral("receiving the answer");
    if (*m_expired == Phase::Connecting)
        what = QStringLiteral("connecting");
    else if (*m_expired == Phase::Sending)
        what = QStringLiteral("sending the request");
    return what + QStringLiteral(" took longer than ") + durationText(limitOf(*m_expired, m_limits));
}

void ReplyTimeouts::stop()
{
    m_stopped = true;
    m_timer.reset();
}

void ReplyTimeouts::start(Phase phase)
{
    if (m_stopped)
        return;
    m_phase = phase;
    m_timer = m_scheduler.startOneShot(limitOf(phase, m_limits), [this, phase] {
        if (m_stopped)
            return;
        // Set before abort(), which emits finished() at once, so a handler of that signal already
        // sees which phase expired.
        m_expired = phase;
        m_reply->abort();
    });
}
