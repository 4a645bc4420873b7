/*
 * Runs timers by hand on fake time. Starting a timer files an entry that the scheduler shares with
 * the handle returned to the caller; cancelling just clears the entry's active flag, and advance()
 * removes such entries before it picks the next one due. Callbacks run inside advance(), with
 * now() already moved to their due time, so they can start or cancel timers themselves.
 */
#include "FakeScheduler.h"

#include <algorithm>

struct FakeScheduler::Entry {
    qint64 dueMs = 0;
    qint64 intervalMs = 0;
    bool periodic = false;
    bool active = true;
    // Breaks ties between timers due at the same millisecond: the lower number, filed earlier,
    // fires first.
    quint64 sequence = 0;
    std::function<void()> fn;
};

namespace {

class FakeTimerHandle final : public TimerHandle {
public:
    explicit FakeTimerHandle(std::shared_ptr<FakeScheduler::Entry> entry) : m_entry(std::move(entry)) {}
    // Dropping the handle cancels the timer, so a caller has to keep it for as long as the
    // callback is wanted.
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<FakeScheduler::Entry> m_entry;
};

} // namespace

FakeScheduler::FakeScheduler(QDateTime start) : m_start(std::move(start)) {}
FakeScheduler::~FakeScheduler() = default;

std::unique_ptr<TimerHandle> FakeScheduler::startOneShot(std::chrono::milliseconds delay, std::function<void()> onFire)
{
    auto entry = std::make_shared<Entry>();
    // A negative delay counts as zero. Such a timer is due at once but still waits for the next
    // advance(), for which advance(0) is enough.
    entry->dueMs = m_nowMs + std::max<qint64>(0, delay.count());
    entry->sequence = ++m_sequence;
    entry->fn = std::move(onFire);
    m_entries.append(entry);
    return std::make_unique<FakeTimerHandle>(entry);
}

std::unique_ptr<TimerHandle> FakeScheduler::startPeriodic(std::chrono::milliseconds interval, std::function<void()> onTick)
{
    auto entry = std::make_shared<Entry>();
    // At least 1 ms: with an interval of zero the due time would never pass the target and
    // advance() would not end.
    entry->intervalMs = std::max<qint64>(1, interval.count());
    entry->dueMs = m_nowMs + entry->intervalMs;
    entry->periodic = true;
    entry->sequence = ++m_sequence;
    entry->fn = std::move(onTick);
    m_entries.append(entry);
    return std::make_unique<FakeTimerHandle>(entry);
}

QDateTime FakeScheduler::now() const
{
    return m_start.addMSecs(m_nowMs);
}

double FakeScheduler::nextRandom()
{
    if (m_random.isEmpty())
        return 0.5;
    return m_random.takeFirst();
}

int FakeScheduler::activeTimerCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const auto &e) { return e->active; }));
}

QList<qint64> FakeScheduler::pendingDelays() const
{
    QList<qint64> delays;
    for (const auto &e : m_entries)
        if (e->active)
            delays.append(e->dueMs - m_nowMs);
    std::sort(delays.begin(), delays.end());
    return delays;
}

void FakeScheduler::advance(qint64 ms)
{
    const qint64 target = m_nowMs + std::max<qint64>(0, ms);
    for (;;) {
        m_entries.removeIf([](const auto &e) { return !e->active; });
        std::shared_ptr<Entry> next;
        for (const auto &e : std::as_const(m_entries)) {
            if (e->dueMs <= target
                && (!next || e->dueMs < next->dueMs || (e->dueMs == next->dueMs && e->sequence < next->sequence)))
                next = e;
        }
        if (!next)
            break;
        m_nowMs = std::max(m_nowMs, next->dueMs);
        if (next->periodic) {
            // The next tick counts from the due time, not from the target: with a 100 ms interval,
            // advance(350) ticks at 100, 200 and 300 and leaves 50 ms pending. The new sequence
            // number puts the timer behind others already due at that same moment.
            next->dueMs += next->intervalMs;
            next->sequence = ++m_sequence;
        } else {
            next->active = false;
        }
        auto fn = next->fn; // the callback may cancel or replace its own timer
        fn();
    }
    m_nowMs = target;
}
