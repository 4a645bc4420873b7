#include "InputRules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>

InputRules::InputRules(QObject *parent) : QObject(parent) {}

void InputRules::apply()
{
    // No view has a double-click gesture, so none is made: a quick second
    // tap on the same spot is a tap. Made from a finger, Qt 6.4 hands that
    // double click to the view under it and then gives the finger's mouse
    // up (a mouse area never takes a double click): the tap was lost, and a
    // second finger landing meanwhile (a sleeve, a palm) became the mouse
    // and tapped in its place.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);

    static QPointer<InputRules> installed;
    if (!installed && qApp) {
        installed = new InputRules(qApp);
        qApp->installEventFilter(installed);
    }
}

namespace {

// Shorter than any keyboard waits before it repeats a held key, longer than
// a finger's quickest tap.
constexpr quint64 kHeldMs = 200;

} // namespace

bool InputRules::isRepeat(const QKeyEvent &press) const
{
    if (press.isAutoRepeat())
        return true;
    const auto released = m_releasedAt.constFind(press.key());
    const auto pressed = m_pressedAt.constFind(press.key());
    return released != m_releasedAt.constEnd() && pressed != m_pressedAt.constEnd()
           && *released == press.timestamp() && press.timestamp() >= *pressed + kHeldMs;
}

bool InputRules::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWindowType() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyRelease) {
        m_releasedAt.insert(key->key(), key->timestamp());
        return false;
    }
    if (key->isAutoRepeat())
        return false;
    if (!isRepeat(*key)) {
        m_pressedAt.insert(key->key(), key->timestamp());
        return false;
    }
    // A held key repeats as a release and a press of one instant. Qt flags
    // the pair only when it finds the press already queued behind the
    // release; when the display was busy and read the queue between them,
    // a held Enter came as a stream of new presses and bumped again after
    // every answer. Sent on flagged as the repeat it is.
    QKeyEvent repeat(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                     key->nativeModifiers(), key->text(), true, key->count(), key->device());
    repeat.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(watched, &repeat);
    key->setAccepted(repeat.isAccepted());
    return true;
}
