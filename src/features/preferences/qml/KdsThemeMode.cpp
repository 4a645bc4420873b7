/*
 * Exposes the chosen theme mode and whether the display is dark right now. The holder's
 * modeChanged, container invalidation and a palette change of the application all lead to update.
 * With a holder attached, setMode only forwards to it, and a change comes back through that
 * signal.
 */
#include "KdsThemeMode.h"

#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"
#include "features/preferences/ThemeModeNotifier.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace {
// Qt 6.4 has no colour-scheme query; a dark window background is the platform's dark mode.
bool platformIsDark()
{
    // Lightness runs from 0 to 255, so the split is in the middle: a grey of 30 is dark, one of
    // 240 is not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
} // namespace

KdsThemeMode::KdsThemeMode(AppContainer *container, QObject *parent) : QObject(parent), m_container(container),
      m_holder(this, container, themeModeProvider, [this](ThemeModeNotifier &holder) {
        connect(&holder, &ThemeModeNotifier::modeChanged, this, &KdsThemeMode::update);
      })
{
    attachHolder();
    // The first values are set without signals.
    m_mode = mode();
    m_dark = m_mode == Dark || (m_mode == System && platformIsDark());
    if (m_container)
        connect(m_container, &AppContainer::invalidated, this, [this] {
            attachHolder();
            update();
        });
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

KdsThemeMode *KdsThemeMode::create(QQmlEngine *engine, QJSEngine *)
{
    return new KdsThemeMode(AppContainer::of(engine));
}

void KdsThemeMode::attachHolder()
{
    m_holder.attach();
}

int KdsThemeMode::mode() const
{
    return m_holder ? m_holder->modeValue() : m_mode;
}

void KdsThemeMode::setMode(int mode)
{
    if (m_holder) {
        m_holder->setMode(mode);
        return;
    }
    m_mode = static_cast<int>(ThemeModeNotifier::fromValue(mode));
    update();
}

bool KdsThemeMode::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events of other objects, so update may run more
    // than once for one palette change.
    if (event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void KdsThemeMode::update()
{
    const int nextMode = mode();
    const bool nextDark = nextMode == Dark || (nextMode == System && platformIsDark());
    const bool modeMoved = nextMode != m_mode;
    const bool darkMoved = nextDark != m_dark;
    // Both members are stored before either signal, so a slot on modeChanged does not read an old
    // dark value. Going from Dark to System on a dark platform emits modeChanged alone.
    m_mode = nextMode;
    m_dark = nextDark;
    if (modeMoved)
        Q_EMIT modeChanged();
    if (darkMoved)
        Q_EMIT darkChanged();
}
