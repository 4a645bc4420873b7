#include "WindowScreenMemory.h"

#include "core/logging/Log.h"
#include "core/storage/PreferenceStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

WindowScreenMemory::WindowScreenMemory(PreferenceStore &store, QObject *parent) : QObject(parent), m_store(store)
{
}

void WindowScreenMemory::attach(QWindow *window)
{
    m_window = window;
    if (!window)
        return;
    if (const std::optional<QString> stored = m_store.getString(kScreenKey)) {
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() != *stored)
                continue;
            // Monitors of one desktop share a coordinate space: the window
            // belongs to the one its geometry lies on, so it moves there too.
            window->setScreen(screen);
            QRect area(QPoint(), window->size().boundedTo(screen->availableGeometry().size()));
            area.moveCenter(screen->availableGeometry().center());
            window->setGeometry(area);
            break;
        }
    }
    m_screen = window->screen();
    connect(window, &QWindow::screenChanged, this, &WindowScreenMemory::follow);
}

void WindowScreenMemory::follow(QScreen *screen)
{
    // A monitor that is unplugged hands its windows to another one: that is
    // no one's choice, and the display should go back to it next time.
    const bool leftByChoice = m_screen && QGuiApplication::screens().contains(m_screen.data());
    m_screen = screen;
    if (!screen || !leftByChoice || m_store.getString(kScreenKey) == screen->name())
        return;
    // The store itself warns once about a disk that refuses writes.
    m_store.setString(kScreenKey, screen->name()).onFailed(this, [](const QException &error) {
        qCDebug(lcWindowMode).noquote() << "could not store the screen:" << error.what();
    });
}
