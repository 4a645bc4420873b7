#pragma once

#include <QTimer>

#include <chrono>

// Gives the heap's free pages back to the system once a minute. The C
// library keeps the heap at its high-water mark and returns only its very
// end: after a rush the board is small again, but the screen would hold the
// memory of its busiest minute for good, and the pages of cards freed between
// cards still shown are never returned at all. Trimming lets the memory
// follow the board over a shift of rushes. Does nothing where the C library
// has no trim.
class HeapTrimmer {
public:
    explicit HeapTrimmer(std::chrono::milliseconds interval = std::chrono::minutes(1));

    // Whether any memory went back to the system.
    static bool trim();

private:
    QTimer m_timer;
};
