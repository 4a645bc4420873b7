#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

// Builds what QML creates asynchronously (cards ahead of the view) in slices
// of a millisecond between frames. Qt's own controller takes ten at a time,
// which overruns the idle part of a frame on a slow machine and holds up the
// next one; a slice this short delays a frame by about its own length.
class SlicedIncubation : public QObject, public QQmlIncubationController {
public:
    explicit SlicedIncubation(QObject *parent = nullptr);

    // Something waits to be built, so slices are due; idle otherwise, with no
    // timer running.
    bool busy() const { return m_timer.isActive(); }
    // One slice, as the timer runs it between frames.
    void step();

protected:
    void incubatingObjectCountChanged(int incubatingObjectCount) override;

private:
    QTimer m_timer;
};
