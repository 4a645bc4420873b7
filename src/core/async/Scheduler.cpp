/*
 * Implements the scheduler on QTimer, with one handle class serving both one-shot and periodic
 * timers. A timer fires on the thread that created it and needs a running event loop there.
 */
#include "core/async/Scheduler.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool singleShot, std::function<void()> fn)
    {
        m_timer.setSingleShot(singleShot);
        // Qt's default coarse timer may be off by 5 percent, which is 250 ms on a 5 s interval.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fn));
        m_timer.start();
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<TimerHandle> SystemScheduler::startOneShot(std::chrono::milliseconds delay,
                                                           std::function<void()> onFire)
{
    // The caller must keep the handle: dropping it destroys the timer before it fires.
    return std::make_unique<QtTimerHandle>(delay, true, std::move(onFire));
}

std::unique_ptr<TimerHandle> SystemScheduler::startPeriodic(std::chrono::milliseconds interval,
                                                            std::function<void()> onTick)
{
    return std::make_unique<QtTimerHandle>(interval, false, std::move(onTick));
}

QDateTime SystemScheduler::now() const
{
    // Can jump backwards when the system clock is set, so differences may be negative.
    return QDateTime::currentDateTime();
}

double SystemScheduler::nextRandom()
{
    return QRandomGenerator::global()->generateDouble();
}

Scheduler &SystemScheduler::instance()
{
    static SystemScheduler scheduler;
    return scheduler;
}
