#pragma once

#include "core/async/Futures.h"

#include <QFuture>
#include <QSize>

#include <functional>

class WindowManagerFailure : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(WindowManagerFailure)
};

// The desktop's window operations. Each completes asynchronously; a failure
// travels in the future.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual QFuture<void> prepare() = 0;
    // Runs `steps` once the native window exists; completes when they are
    // registered (or already run), not when they finish.
    virtual QFuture<void> runWhenReadyToShow(std::function<QFuture<void>()> steps) = 0;
    virtual QFuture<void> setFullScreen(bool enabled) = 0;
    virtual QFuture<bool> isFullScreen() = 0;
    virtual QFuture<void> maximize() = 0;
    virtual QFuture<void> show() = 0;
    virtual QFuture<void> focus() = 0;
    virtual QFuture<QSize> size() = 0;
    virtual QFuture<void> setSize(QSize size) = 0;
    virtual QFuture<void> center() = 0;
};
