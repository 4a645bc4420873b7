#include "HeapTrimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds interval)
{
    // A coarse timer: a minute's trim may come a few seconds late and needs
    // no wake-up of its own on an idle screen.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, [] { trim(); });
    m_timer.start();
}

bool HeapTrimmer::trim()
{
#if defined(__GLIBC__)
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}
