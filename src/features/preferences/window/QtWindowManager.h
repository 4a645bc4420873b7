#pragma once

#include "WindowManager.h"

#include <QList>
#include <QPointer>
#include <QWindow>

// The window manager over the application's one top-level QWindow. The window
// is created after start-up has asked for the boot steps, so they wait for
// attach().
class QtWindowManager final : public WindowManager {
public:
    QFuture<void> prepare() override;
    QFuture<void> runWhenReadyToShow(std::function<QFuture<void>()> steps) override;
    QFuture<void> setFullScreen(bool enabled) override;
    QFuture<bool> isFullScreen() override;
    QFuture<void> maximize() override;
    QFuture<void> show() override;
    QFuture<void> focus() override;
    QFuture<QSize> size() override;
    QFuture<void> setSize(QSize size) override;
    QFuture<void> center() override;

    // The root window now exists: pending boot steps run.
    void attach(QWindow *window);
    QWindow *window() const { return m_window; }

private:
    QPointer<QWindow> m_window;
    QList<std::function<QFuture<void>()>> m_pending;
};
