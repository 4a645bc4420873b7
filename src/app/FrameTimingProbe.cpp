/*
 * Carries timing notes from scene synchronisation to the buffer swap of the same frame. Notes
 * gather in m_inFrame under the mutex, and each swap takes them out and logs them with its time.
 */
#include "FrameTimingProbe.h"

#include "core/logging/TimingMarks.h"

#include <QQuickWindow>

FrameTimingProbe::FrameTimingProbe(QQuickWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (!TimingMarks::enabled() || !window)
        return;
    // Direct, so the slots run inside the signal: queued, they would run later on this object's
    // thread, and both the notes and the swap time would be wrong.
    connect(window, &QQuickWindow::afterSynchronizing, this, &FrameTimingProbe::onSynchronized, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &FrameTimingProbe::onFrameSwapped, Qt::DirectConnection);
}

void FrameTimingProbe::onSynchronized()
{
    // The GUI thread is blocked during synchronisation: every note made so
    // far is in the scene this frame draws.
    const QStringList marks = TimingMarks::take();
    const QMutexLocker lock(&m_mutex);
    m_inFrame += marks;
}

void FrameTimingProbe::onFrameSwapped()
{
    // Read before the lock, so waiting for it does not distort the time.
    const qint64 now = TimingMarks::monotonicNs();
    QStringList shown;
    bool first = false;
    {
        const QMutexLocker lock(&m_mutex);
        shown = std::exchange(m_inFrame, {});
        first = !std::exchange(m_firstSwapped, true);
    }
    if (first)
        qCInfo(lcTiming).noquote() << "first frame" << now;
    if (!shown.isEmpty())
        qCInfo(lcTiming).noquote() << "frame" << now << "shows" << shown.join(QLatin1Char(' '));
    else
        qCInfo(lcTiming).noquote() << "swap" << now;
}
