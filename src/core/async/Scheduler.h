#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

// A running timer; destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every timer, clock read and random draw of the application goes through one
// of these, so tests can replace time and chance with FakeScheduler.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                                      std::function<void()> onFire) = 0;
    virtual std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                                       std::function<void()> onTick) = 0;
    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // Uniform in [0, 1).
    virtual double nextRandom() = 0;
};

// QTimer, the system clock and the platform's random source.
class SystemScheduler final : public Scheduler {
public:
    std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                              std::function<void()> onFire) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                               std::function<void()> onTick) override;
    QDateTime now() const override;
    double nextRandom() override;

    // The process-wide instance used by production code paths.
    static Scheduler &instance();
};
