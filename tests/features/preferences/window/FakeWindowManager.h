/*
 * Replaces the real window in tests: operations are written down as text in the order they arrive
 * and answered with futures that are already finished, so window code runs without a display.
 * Tests set the public flags first, run the code, then read the recorded calls. A refused call is
 * not recorded; it comes back as a failed future whose message names the call. Full-screen state
 * and size follow successful changes, so later queries agree with them.
 */
#pragma once

#include "features/preferences/window/WindowManager.h"

#include <QStringList>

// Records every window operation as text ("setSize 1278x798"); can be told to
// fail everything, or to answer isFullScreen with an error.
class FakeWindowManager final : public WindowManager {
public:
    QStringList calls;
    bool failAll = false;
    bool failQuery = false;
    bool fullScreen = false;
    QSize windowSize{1920, 1080};
    // Boot steps wait until the test says the window exists.
    bool windowReady = true;
    // Filled when runWhenReadyToShow is called while windowReady is false, and empty before that.
    // The test calls it to play the moment the window appears.
    std::function<QFuture<void>()> pendingBoot;

    QFuture<void> prepare() override { return record(QStringLiteral("prepare")); }
    QFuture<void> runWhenReadyToShow(std::function<QFuture<void>()> steps) override
    {
        if (failAll)
            return fail<void>(QStringLiteral("runWhenReadyToShow"));
        // Recorded before the steps run, so the list shows this call ahead of the boot actions it
        // triggers.
        calls << QStringLiteral("runWhenReadyToShow");
        if (windowReady)
            (void)steps();
        else
            pendingBoot = std::move(steps);
        return readyFuture();
    }
    QFuture<void> setFullScreen(bool enabled) override
    {
        auto f = record(QStringLiteral("setFullScreen %1").arg(enabled ? "true" : "false"));
        if (!failAll)
            fullScreen = enabled;
        return f;
    }
    // A successful query leaves no entry in calls, unlike size(). Expected call lists therefore
    // never contain isFullScreen.
    QFuture<bool> isFullScreen() override
    {
        if (failAll || failQuery)
            return fail<bool>(QStringLiteral("isFullScreen"));
        return readyFuture(fullScreen);
    }
    QFuture<void> maximize() override { return record(QStringLiteral("maximize")); }
    QFuture<void> show() override { return record(QStringLiteral("show")); }
    QFuture<void> focus() override { return record(QStringLiteral("focus")); }
    QFuture<QSize> size() override
    {
        if (failAll)
            return fail<QSize>(QStringLiteral("size"));
        calls << QStringLiteral("size");
        return readyFuture(windowSize);
    }
    QFuture<void> setSize(QSize size) override
    {
        auto f = record(QStringLiteral("setSize %1x%2").arg(size.width()).arg(size.height()));
        if (!failAll)
            windowSize = size;
        return f;
    }
    QFuture<void> center() override { return record(QStringLiteral("center")); }

private:
    QFuture<void> record(const QString &call)
    {
        if (failAll)
            return fail<void>(call);
        calls << call;
        return readyFuture();
    }
    template <typename T>
    QFuture<T> fail(const QString &call)
    {
        // The message is the call text plus " refused", for example "prepare refused", and tests
        // look for exactly that text in the log.
        return failedFuture<T>(WindowManagerFailure(call + QStringLiteral(" refused")));
    }
};
