#include "TouchInput.h"

#include <QGuiApplication>
#include <QStyleHints>

void TouchInput::apply()
{
    // No view has a double-click gesture, so none is made: a quick second
    // tap on the same spot is a tap. Made from a finger, Qt 6.4 hands that
    // double click to the view under it and then gives the finger's mouse
    // up (a mouse area never takes a double click): the tap was lost, and a
    // second finger landing meanwhile (a sleeve, a palm) became the mouse
    // and tapped in its place.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
}
