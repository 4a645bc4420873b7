/*
 * Decides which window operations run and in what order, without touching a window; KdsWindowMode
 * turns the lists into calls. The name functions give the enumerator's own spelling.
 */
#include "WindowSequences.h"

QList<WindowBootAction> desktopBootSequence(bool fullscreen)
{
    // The mode is set ahead of show so the window does not first appear in another one. Focus
    // comes last because activation needs a visible window.
    if (fullscreen)
        return {WindowBootAction::setFullScreen, WindowBootAction::show, WindowBootAction::focus};
    return {WindowBootAction::maximize, WindowBootAction::show, WindowBootAction::focus};
}

QList<FullscreenApplyAction> desktopFullscreenApplySequence(bool enabled)
{
    if (enabled)
        return {FullscreenApplyAction::setFullScreen, FullscreenApplyAction::resyncPointerSurface};
    // Full screen has to end before the resize, and centring follows the resize because the
    // position depends on the size.
    return {FullscreenApplyAction::setFullScreen, FullscreenApplyAction::restoreWindowedSize,
            FullscreenApplyAction::center, FullscreenApplyAction::show};
}

QString windowBootActionName(WindowBootAction action)
{
    // Without a default label, -Wswitch can point out an enumerator that has no name here.
    switch (action) {
    case WindowBootAction::setFullScreen: return QStringLiteral("setFullScreen");
    case WindowBootAction::maximize: return QStringLiteral("maximize");
    case WindowBootAction::show: return QStringLiteral("show");
    case WindowBootAction::focus: return QStringLiteral("focus");
    }
    return {};
}

QString fullscreenApplyActionName(FullscreenApplyAction action)
{
    switch (action) {
    case FullscreenApplyAction::setFullScreen: return QStringLiteral("setFullScreen");
    case FullscreenApplyAction::resyncPointerSurface: return QStringLiteral("resyncPointerSurface");
    case FullscreenApplyAction::restoreWindowedSize: return QStringLiteral("restoreWindowedSize");
    case FullscreenApplyAction::center: return QStringLiteral("center");
    case FullscreenApplyAction::show: return QStringLiteral("show");
    }
    return {};
}
