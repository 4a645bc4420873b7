#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Keeps the keys of a keyboard or a bump bar on the board. The focus wanders
// off it without a key: a tapped button takes it as it is pressed, a button
// that leaves with its ticket drops it on a scope above the board, a closed
// dialog leaves it on the overlay. Each time the board takes it back, unless
// a dialog or another screen holds it. Never while a finger or the mouse is
// down, though: a button that loses the focus mid-press drops its tap, so
// the release takes it back then.
class KdsKeyFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item that takes the keys. (Items are taken as objects: the QML
    // tooling here knows no item type.)
    Q_PROPERTY(QObject *target READ targetObject WRITE setTargetObject NOTIFY targetChanged)
    // Where the dialogs show (Overlay.overlay): the keys inside belong to them.
    Q_PROPERTY(QObject *overlay READ overlayObject WRITE setOverlayObject NOTIFY overlayChanged)
public:
    explicit KdsKeyFocus(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    QObject *targetObject() const { return m_target; }
    void setTargetObject(QObject *target) { setTarget(qobject_cast<QQuickItem *>(target)); }
    QObject *overlayObject() const { return m_overlay; }
    void setOverlayObject(QObject *overlay) { setOverlay(qobject_cast<QQuickItem *>(overlay)); }
    // A finger or a mouse button is down anywhere in the window.
    bool pointerDown() const { return m_pointerDown; }

    // Whether the target takes the keys back from `holder` (the window's
    // focus item, null for none): from nothing, the window's own items, the
    // overlay a dialog left, the target's own controls and the scopes it
    // sits in; not from a dialog or another screen.
    static bool takesBackFrom(const QQuickItem *holder, const QQuickItem *target, const QQuickItem *overlay);

Q_SIGNALS:
    void targetChanged();
    void overlayChanged();

protected:
    // Follows the pointer on its way into the window, before any item or
    // handler took it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow(QQuickWindow *window);
    void setPointerDown(bool down);
    // On the next turn: after the event that moved the focus is through.
    void takeBackLater();
    void takeBack();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_overlay;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowLink;
    QMetaObject::Connection m_focusLink;
    bool m_pointerDown = false;
    bool m_pending = false;
};
