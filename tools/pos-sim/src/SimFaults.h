#pragma once

#include "SimReply.h"

#include <QJsonObject>
#include <QObject>
#include <QRandomGenerator>

#include <memory>
#include <optional>

class Scheduler;
class TimerHandle;

// The switchable faults: what is on, the JSON of GET and POST /sim/faults, and
// the pace of the periodic ones. What a fault does happens where it applies:
// the HTTP front delays and spoils answers and drops connections, the live
// channel keeps quiet or streams events. Admin requests are never affected.
class SimFaults : public QObject {
    Q_OBJECT
public:
    // seed: the dice of the error rate and of the event stream.
    SimFaults(Scheduler &scheduler, quint32 seed, QObject *parent = nullptr);
    ~SimFaults() override;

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
    void dropSocketsEvery(int seconds);     // aborts every open connection that often; 0 = never
    // Set while the server stops listening (refused connections).
    void setRefusing(bool on) { m_refusing = on; }
    // Every fault off but a refusal under way.
    void clear();

    int responseDelay() const { return m_delayMs; }
    int feedDelay() const { return m_feedDelayMs; }
    bool malformedJson() const { return m_malformed; }
    bool malformedFeed() const { return m_malformedFeed; }
    bool silentPings() const { return m_silentPings; }
    bool silentEvents() const { return m_silentEvents; }
    bool isRefusing() const { return m_refusing; }
    // Whether this answer is a simulated error; a throw of the dice only while
    // an error rate is set.
    bool failsNow();
    // One of count things, by the same dice.
    int pick(int count);

    // GET /sim/faults.
    QJsonObject json() const;
    // POST /sim/faults: switches the fields given. Every field is checked
    // first; a wrong one is answered with a 400 and switches nothing.
    std::optional<SimReply> apply(const QJsonObject &body);

Q_SIGNALS:
    // Time for the event stream's next event.
    void streamEventDue();
    // Time to drop every connection.
    void dropDue();

private:
    Scheduler &m_scheduler;
    int m_delayMs = 0;
    int m_feedDelayMs = 0;
    int m_eventStreamMs = 0;
    std::unique_ptr<TimerHandle> m_eventStreamTimer;
    int m_errorRate = 0;
    bool m_malformed = false;
    bool m_malformedFeed = false;
    int m_dropEverySeconds = 0;
    std::unique_ptr<TimerHandle> m_dropTimer;
    bool m_silentPings = false;
    bool m_silentEvents = false;
    bool m_refusing = false;
    QRandomGenerator m_random;
};
