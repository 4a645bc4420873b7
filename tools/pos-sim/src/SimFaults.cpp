/*
 * Holds the switches of the simulated failures and runs the two timers behind the periodic ones.
 * apply() checks a posted JSON body and then hands its fields to the setters, and json() reports
 * the state they leave. Periodic faults go out as the signals streamEventDue and dropDue. Random
 * ones are asked for through failsNow() and pick(), which draw from one seeded generator, so the
 * order of those calls is part of what makes a run repeatable.
 */
#include "SimFaults.h"

#include "SimBodyCheck.h"

#include "core/async/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <tuple>

SimFaults::SimFaults(Scheduler &scheduler, quint32 seed, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_random(seed)
{
}

SimFaults::~SimFaults() = default;

// A negative time is stored as 0, which means no delay.
void SimFaults::setResponseDelay(int ms) { m_delayMs = std::max(0, ms); }
void SimFaults::setFeedDelay(int ms) { m_feedDelayMs = std::max(0, ms); }

void SimFaults::setEventStream(int ms)
{
    // The old handle is dropped before a new one is made, so the member holds at most one timer
    // and the new interval counts from this call. With 0, or a negative value turned into 0, no
    // timer is left.
    m_eventStreamMs = std::max(0, ms);
    m_eventStreamTimer.reset();
    if (m_eventStreamMs > 0)
        m_eventStreamTimer = m_scheduler.startPeriodic(std::chrono::milliseconds(m_eventStreamMs),
                                                       [this] { Q_EMIT streamEventDue(); });
}

// Kept within 0 to 100 because failsNow() compares it with a throw of 0 to 99; 150 becomes 100.
void SimFaults::setErrorRate(int percent) { m_errorRate = std::clamp(percent, 0, 100); }
void SimFaults::setMalformedJson(bool on) { m_malformed = on; }
void SimFaults::setMalformedFeed(bool on) { m_malformedFeed = on; }
void SimFaults::setSilentPings(bool on) { m_silentPings = on; }
void SimFaults::setSilentEvents(bool on) { m_silentEvents = on; }

void SimFaults::dropSocketsEvery(int seconds)
{
    m_dropEverySeconds = std::max(0, seconds);
    m_dropTimer.reset();
    if (m_dropEverySeconds > 0)
        m_dropTimer = m_scheduler.startPeriodic(std::chrono::seconds(m_dropEverySeconds), [this] { Q_EMIT dropDue(); });
}

void SimFaults::clear()
{
    m_delayMs = 0;
    m_feedDelayMs = 0;
    // The two timed faults are cleared through their setters, since writing 0 into the fields
    // alone would leave the timers in place.
    setEventStream(0);
    m_errorRate = 0;
    m_malformed = false;
    m_malformedFeed = false;
    m_silentPings = false;
    dropSocketsEvery(0);
    m_silentEvents = false;
}

bool SimFaults::failsNow()
{
    // The throw is 0 to 99, so a rate of 30 fails on 0 to 29 and a rate of 100 on every throw. The
    // rate is tested first: while it is 0 nothing is drawn, and the numbers pick() gets are not
    // shifted.
    return m_errorRate > 0 && int(m_random.bounded(100)) < m_errorRate;
}

int SimFaults::pick(int count)
{
    // Gives an index from 0 to count - 1, so count has to be above zero.
    return int(m_random.bounded(count));
}

QJsonObject SimFaults::json() const
{
    return QJsonObject{{QStringLiteral("delayMs"), m_delayMs},
                       {QStringLiteral("feedDelayMs"), m_feedDelayMs},
                       {QStringLiteral("eventStreamMs"), m_eventStreamMs},
                       {QStringLiteral("errorRatePercent"), m_errorRate},
                       {QStringLiteral("malformedJson"), m_malformed},
                       {QStringLiteral("silentPings"), m_silentPings},
                       {QStringLiteral("malformedFeed"), m_malformedFeed},
                       {QStringLiteral("dropSocketsEverySeconds"), m_dropEverySeconds},
                       {QStringLiteral("silentEvents"), m_silentEvents},
                       {QStringLiteral("refusing"), m_refusing}};
}

std::optional<SimReply> SimFaults::apply(const QJsonObject &b)
{
    using Kind = SimBodyCheck::Kind;
    // The number in a row is the limit passed along for a count; flags pass 0. A new field needs a
    // row here as well as a branch below, or it would be switched unchecked.
    for (const auto &[name, kind, most] : {std::tuple{QStringLiteral("delayMs"), Kind::Count, 3'600'000.0},
                                           std::tuple{QStringLiteral("feedDelayMs"), Kind::Count, 3'600'000.0},
                                           std::tuple{QStringLiteral("eventStreamMs"), Kind::Count, 3'600'000.0},
                                           std::tuple{QStringLiteral("errorRatePercent"), Kind::Count, 100.0},
                                           std::tuple{QStringLiteral("malformedJson"), Kind::Flag, 0.0},
                                           std::tuple{QStringLiteral("silentPings"), Kind::Flag, 0.0},
                                           std::tuple{QStringLiteral("silentEvents"), Kind::Flag, 0.0},
                                           std::tuple{QStringLiteral("malformedFeed"), Kind::Flag, 0.0},
                                           std::tuple{QStringLiteral("dropSocketsEverySeconds"), Kind::Count, 3600.0}})
        if (auto problem = SimBodyCheck::field(b, name, kind, most))
            return problem;
    // A field left out keeps its present value: {"delayMs": 500} changes the delay alone. Without
    // contains() a missing field would read as 0 or false and switch its fault off.
    if (b.contains(QLatin1String("silentEvents")))
        setSilentEvents(b.value(QLatin1String("silentEvents")).toBool());
    if (b.contains(QLatin1String("delayMs")))
        setResponseDelay(b.value(QLatin1String("delayMs")).toInt());
    if (b.contains(QLatin1String("feedDelayMs")))
        setFeedDelay(b.value(QLatin1String("feedDelayMs")).toInt());
    if (b.contains(QLatin1String("eventStreamMs")))
        setEventStream(b.value(QLatin1String("eventStreamMs")).toInt());
    if (b.contains(QLatin1String("errorRatePercent")))
        setErrorRate(b.value(QLatin1String("errorRatePercent")).toInt());
    if (b.contains(QLatin1String("malformedJson")))
        setMalformedJson(b.value(QLatin1String("malformedJson")).toBool());
    if (b.contains(QLatin1String("silentPings")))
        setSilentPings(b.value(QLatin1String("silentPings")).toBool());
    if (b.contains(QLatin1String("malformedFeed")))
        setMalformedFeed(b.value(QLatin1String("malformedFeed")).toBool());
    if (b.contains(QLatin1String("dropSocketsEverySeconds")))
        dropSocketsEvery(b.value(QLatin1String("dropSocketsEverySeconds")).toInt());
    return std::nullopt;
}
