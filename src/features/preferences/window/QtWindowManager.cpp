/*
 * Carries out window operations directly on one QWindow and returns futures that are already
 * finished. Until attach() supplies the window, boot steps are queued and operations that need it
 * fail with a WindowManagerFailure. The window is held by a QPointer, so the same failure comes
 * back after it is destroyed. prepare() needs only the GUI application.
 */
#include "QtWindowManager.h"

#include "core/logging/Log.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

template <typename T>
QFuture<T> noWindow(const char *operation)
{
    return failedFuture<T>(WindowManagerFailure(QStringLiteral("no window for %1").arg(QLatin1String(operation))));
}

// A kiosk X session often runs no window manager, and then nobody honours a
// full-screen or maximise request: the window takes the screen's area itself.
// A window manager that does honour it lands on the same geometry.
void fillScreen(QWindow &window, QRect (QScreen::*area)() const)
{
    if (QScreen *screen = window.screen())
        window.setGeometry((screen->*area)());
}

} // namespace

QFuture<void> QtWindowManager::prepare()
{
    if (!qGuiApp)
        return failedFuture<void>(WindowManagerFailure(QStringLiteral("no GUI application")));
    return readyFuture();
}

QFuture<void> QtWindowManager::runWhenReadyToShow(std::function<QFuture<void>()> steps)
{
    if (m_window) {
        (void)steps();
        return readyFuture();
    }
    m_pending.append(std::move(steps));
    return readyFuture();
}

void QtWindowManager::attach(QWindow *window)
{
    // Set before the queue runs, because the queued steps call operations that check m_window.
    m_window = window;
    // Emptying the member first means a later attach() does not run the same steps again.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &steps : pending) {
        steps().onFailed([](const QException &e) {
            qCWarning(lcWindowMode).noquote() << "window mode init xato:" << e.what();
        });
    }
}

QFuture<void> QtWindowManager::setFullScreen(bool enabled)
{
    if (!m_window)
        return noWindow<void>("setFullScreen");
    if (enabled) {
        // The whole screen is taken here, while maximize() uses the available area and leaves room
        // for panels.
        fillScreen(*m_window, &QScreen::geometry);
        m_window->showFullScreen();
    } else
        m_window->showNormal();
    return readyFuture();
}

QFuture<bool> QtWindowManager::isFullScreen()
{
    if (!m_window)
        return noWindow<bool>("isFullScreen");
    // Window states are flags that can be combined, so the full-screen bit is tested instead of
    // comparing the whole value.
    return readyFuture(bool(m_window->windowStates() & Qt::WindowFullScreen));
}

QFuture<void> QtWindowManager::maximize()
{
    if (!m_window)
        return noWindow<void>("maximize");
    fillScreen(*m_window, &QScreen::availableGeometry);
    m_window->showMaximized();
    return readyFuture();
}

QFuture<void> QtWindowManager::show()
{
    if (!m_window)
        return noWindow<void>("show");
    // setVisible keeps the window's state (full screen, maximised) as it is.
    m_window->setVisible(true);
    return readyFuture();
}

QFuture<void> QtWindowManager::focus()
{
    if (!m_window)
        return noWindow<void>("focus");
    m_window->requestActivate();
    return readyFuture();
}

QFuture<QSize> QtWindowManager::size()
{
    if (!m_window)
        return noWindow<QSize>("size");
    return readyFuture(m_window->size());
}

QFuture<void> QtWindowManager::setSize(QSize size)
{
    if (!m_window)
        return noWindow<void>("setSize");
    m_window->resize(size);
    return readyFuture();
}

QFuture<void> QtWindowManager::center()
{
    if (!m_window)
        return noWindow<void>("center");
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return failedFuture<void>(WindowManagerFailure(QStringLiteral("no screen to centre on")));
    const QRect area = screen->availableGeometry();
    // The frame size includes title bar and borders, matching setFramePosition(), which places the
    // frame's corner. On a 1920x1080 area at the origin the centre is (959, 539), so a 1280x800
    // frame goes to (319, 139).
    const QSize size = m_window->frameGeometry().size().isValid() ? m_window->frameGeometry().size() : m_window->size();
    m_window->setFramePosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
    return readyFuture();
}
