/*
 * Holds early phases in memory with the time they were marked, then writes them in order on flush;
 * later marks skip the list.
 */
#include "StartupTrace.h"

#include "core/logging/TimingMarks.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace StartupTrace {

namespace {

QList<QPair<QByteArray, qint64>> g_kept;
bool g_flushed = false;

void write(const QByteArray &phase, qint64 ns)
{
    qCInfo(lcTiming).noquote() << "phase" << ns << phase;
}

} // namespace

void mark(const char *phase)
{
    const qint64 now = TimingMarks::monotonicNs();
    if (g_flushed) {
        if (TimingMarks::enabled())
            write(phase, now);
        return;
    }
    g_kept.append({QByteArray(phase), now});
}

void flush()
{
    // Set even when timing is off, so that later marks no longer add to the list.
    g_flushed = true;
    if (TimingMarks::enabled())
        for (const auto &[phase, ns] : std::as_const(g_kept))
            write(phase, ns);
    g_kept.clear();
}

} // namespace StartupTrace
