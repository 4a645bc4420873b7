#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// "kds.timing": how soon a change reaches the screen. Off unless switched on
// (QT_LOGGING_RULES="kds.timing.info=true"). Views note what they have just
// drawn ("ord-12@3": a ticket at its version); the window's frame probe takes
// the notes at its next synchronisation and prints them with the time that
// frame reached the screen. Times are the machine's monotonic clock, which
// other processes (the POS simulator) read as well.
Q_DECLARE_LOGGING_CATEGORY(lcTiming)

namespace TimingMarks {

bool enabled();
qint64 monotonicNs();
// Cheap when timing is off: one check. A view that is not drawn (scrolled
// out of sight) shows its change by holding it when it comes into sight:
// no frame marks that, so the note is printed at once as "undrawn".
void note(const QString &mark, bool drawn = true);
// Every note since the last take, oldest first. Safe from the render thread.
QStringList take();

} // namespace TimingMarks
