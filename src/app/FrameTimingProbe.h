#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QQuickWindow;

// With "kds.timing" switched on, prints the monotonic time of the window's
// first frame, and of every frame that shows something a view noted as just
// drawn (TimingMarks), with those notes; any other frame as "swap". A note
// made before a frame's synchronisation is in that frame; the time is taken
// when it was swapped onto the screen. Does nothing while the category is off.
class FrameTimingProbe : public QObject {
    Q_OBJECT
public:
    explicit FrameTimingProbe(QQuickWindow *window, QObject *parent = nullptr);

private:
    // Both run on the render thread with the threaded render loop.
    void onSynchronized();
    void onFrameSwapped();

    QPointer<QQuickWindow> m_window;
    QMutex m_mutex;
    QStringList m_inFrame;
    bool m_firstSwapped = false;
};
