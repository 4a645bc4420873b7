/*
 * Watches one window for focus changes and pointer presses and hands the keys back to the target
 * item. setTarget() leads to followWindow(), which moves the event filter and the focus link to
 * the target's window. A focus change or a full release queues takeBack(), which checks the
 * pointer and the focus holder again before it forces the focus.
 */
#include "KdsKeyFocus.h"

#include <QMouseEvent>
#include <QQuickWindow>

KdsKeyFocus::KdsKeyFocus(QObject *parent) : QObject(parent) {}

void KdsKeyFocus::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    disconnect(m_windowLink);
    m_target = target;
    if (m_target)
        m_windowLink = connect(m_target, &QQuickItem::windowChanged, this, &KdsKeyFocus::followWindow);
    followWindow(m_target ? m_target->window() : nullptr);
    Q_EMIT targetChanged();
}

void KdsKeyFocus::setOverlay(QQuickItem *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void KdsKeyFocus::setPointerDown(bool down)
{
    if (down == m_pointerDown)
        return;
    m_pointerDown = down;
    if (!down)
        takeBackLater();
}

void KdsKeyFocus::followWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    disconnect(m_focusLink);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // The release of a press begun in the old window never reaches this filter, which would leave
    // the flag stuck on true.
    m_pointerDown = false;
    if (m_window) {
        m_focusLink = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &KdsKeyFocus::takeBackLater);
        m_window->installEventFilter(this);
    }
}

bool KdsKeyFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setPointerDown(true);
        break;
    case QEvent::MouseButtonRelease:
        // buttons() holds what is still down after this release: with left and right pressed,
        // letting go of left keeps the pointer down.
        setPointerDown(static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton);
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        setPointerDown(false);
        break;
    default:
        break;
    }
    return false;
}

bool KdsKeyFocus::takesBackFrom(const QQuickItem *holder, const QQuickItem *target, const QQuickItem *overlay)
{
    if (!target || holder == target)
        return false;
    if (!holder || holder == overlay || (target->window() && holder == target->window()->contentItem()))
        return true;
    return target->isAncestorOf(holder) || holder->isAncestorOf(target);
}

void KdsKeyFocus::takeBackLater()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &KdsKeyFocus::takeBack, Qt::QueuedConnection);
}

void KdsKeyFocus::takeBack()
{
    // Cleared before the focus moves: forceActiveFocus() fires activeFocusItemChanged, and the
    // call that queues finds the target as holder and stops.
    m_pending = false;
    if (!m_target || !m_window || m_pointerDown || !m_target->isVisible())
        return;
    if (takesBackFrom(m_window->activeFocusItem(), m_target, m_overlay))
        m_target->forceActiveFocus();
}
