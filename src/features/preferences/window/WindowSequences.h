#pragma once

#include <QList>
#include <QString>

// The window operations of start-up, in order.
enum class WindowBootAction { setFullScreen, maximize, show, focus };
// The window operations of a switch between full screen and a window, in order.
enum class FullscreenApplyAction { setFullScreen, resyncPointerSurface, restoreWindowedSize, center, show };

// Full screen: setFullScreen, show, focus. Windowed: maximize, show, focus.
QList<WindowBootAction> desktopBootSequence(bool fullscreen);
// Entering: setFullScreen, resyncPointerSurface. Leaving: setFullScreen,
// restoreWindowedSize, center, show.
QList<FullscreenApplyAction> desktopFullscreenApplySequence(bool enabled);

QString windowBootActionName(WindowBootAction action);
QString fullscreenApplyActionName(FullscreenApplyAction action);
