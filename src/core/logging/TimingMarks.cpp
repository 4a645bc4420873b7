/*
 * Collects marks of drawn changes under a mutex until take() fetches them, and logs undrawn ones
 * at once with a nanosecond time.
 */
#include "core/logging/TimingMarks.h"

#include <QMutex>

#include <chrono>

Q_LOGGING_CATEGORY(lcTiming, "kds.timing", QtWarningMsg)

namespace TimingMarks {

namespace {

QMutex g_mutex;
QStringList g_pending;

} // namespace

bool enabled()
{
    return lcTiming().isInfoEnabled();
}

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void note(const QString &mark, bool drawn)
{
    if (!enabled())
        return;
    if (!drawn) {
        qCInfo(lcTiming).noquote() << "undrawn" << monotonicNs() << mark;
        return;
    }
    const QMutexLocker lock(&g_mutex);
    g_pending.append(mark);
}

QStringList take()
{
    const QMutexLocker lock(&g_mutex);
    // Emptied under the same lock, so a mark noted meanwhile lands in the next batch and none is
    // returned twice.
    return std::exchange(g_pending, {});
}

} // namespace TimingMarks
