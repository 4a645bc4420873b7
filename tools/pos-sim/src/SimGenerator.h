#pragma once

#include <QRandomGenerator>

#include <memory>

class Scheduler;
class SimKitchen;
class TimerHandle;

// Makes the kitchen busy the way a restaurant does: new dine-in, takeaway and
// delivery orders, late additions, now and then a stop, a cancellation, a
// frozen or a paid bill. Seeded, so a run can be repeated; paced on the
// scheduler, so tests move it with fake time.
class SimGenerator {
public:
    // The calm pace when no rush rate is given: one event about every 40 s.
    static constexpr double kCalmEventsPerMinute = 1.5;

    SimGenerator(SimKitchen &kitchen, Scheduler &scheduler, quint32 seed);
    ~SimGenerator();

    // rushRate: orders per minute; 0 = the calm pace.
    void start(double rushRate = 0);
    void stop();
    bool isRunning() const { return m_running; }
    // One event now.
    void step();

private:
    void scheduleNext();
    void newOrder();
    bool lateAddition();
    bool stopOne();
    bool cancelOne();
    bool freezeOne();
    bool payOne();
    int pick(int size) { return size > 0 ? int(m_random.bounded(size)) : 0; }
    bool chance(double p) { return m_random.generateDouble() < p; }

    SimKitchen &m_kitchen;
    Scheduler &m_scheduler;
    QRandomGenerator m_random;
    double m_rate = 0;
    bool m_running = false;
    std::unique_ptr<TimerHandle> m_timer;
    std::unique_ptr<TimerHandle> m_firedTimer;
};
