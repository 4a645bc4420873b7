#pragma once

#include "core/async/Scheduler.h"

#include <QList>

#include <memory>

// Time that moves only when a test says so. Timers fire in due order during
// advance(); now() starts at a fixed local time.
class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    ~FakeScheduler() override;

    std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                              std::function<void()> onFire) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds interval,
                                               std::function<void()> onTick) override;
    QDateTime now() const override;
    double nextRandom() override;

    void advance(qint64 ms);
    void advance(std::chrono::milliseconds ms) { advance(ms.count()); }
    qint64 elapsedMs() const { return m_nowMs; }
    // The values nextRandom() returns, in turn; 0.5 (no jitter) when empty.
    void setRandomValues(QList<double> values) { m_random = std::move(values); }
    int activeTimerCount() const;
    // How long until each active timer is due, soonest first.
    QList<qint64> pendingDelays() const;

    struct Entry;

private:
    QDateTime m_start;
    qint64 m_nowMs = 0;
    quint64 m_sequence = 0;
    QList<std::shared_ptr<Entry>> m_entries;
    QList<double> m_random;
};
