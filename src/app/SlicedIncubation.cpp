/*
 * Starts a timer when Qt reports waiting objects, builds for one slice per timeout and stops once
 * none are left.
 */
#include "SlicedIncubation.h"

namespace {

constexpr int kSliceMs = 1;
// Between slices the loop takes input, timers and the next frame.
constexpr int kGapMs = 1;

} // namespace

SlicedIncubation::SlicedIncubation(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kGapMs);
    connect(&m_timer, &QTimer::timeout, this, &SlicedIncubation::step);
}

void SlicedIncubation::step()
{
    incubateFor(kSliceMs);
    if (incubatingObjectCount() == 0)
        m_timer.stop();
}

void SlicedIncubation::incubatingObjectCountChanged(int incubatingObjectCount)
{
    // Restarting a running timer would begin its interval again and push the due slice back.
    if (incubatingObjectCount > 0 && !m_timer.isActive())
        m_timer.start();
}
