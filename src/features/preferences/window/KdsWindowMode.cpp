/*
 * Drives a window manager through asynchronous step lists and keeps one published full-screen flag
 * in line with the outcome. init() runs the boot steps for the stored mode and setFullscreen() the
 * switch steps; after a chain of steps, publish() gets the new value only if the chain succeeded.
 * persist() writes the flag separately, so a switch reaches the store only once it is called.
 * Failures end in the log, and the futures of these three methods complete either way. The
 * providers at the end build the window manager and the holder.
 */
#include "KdsWindowMode.h"

#include "QtWindowManager.h"
#include "WindowManager.h"

#include "core/async/Futures.h"
#include "core/async/RunInOrder.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

namespace {

QString describe(std::exception_ptr error)
{
    return exceptionMessage(error);
}

} // namespace

KdsWindowMode::KdsWindowMode(WindowManager &windowManager, PreferenceStore &store, QObject *parent)
    : QObject(parent), m_windowManager(windowManager), m_store(store)
{
}

void KdsWindowMode::publish(bool value)
{
    // Listeners hear only of real changes. The field is set before the signal, so a handler that
    // reads isFullscreen() gets the new value.
    if (m_fullscreen == value)
        return;
    m_fullscreen = value;
    Q_EMIT fullscreenChanged();
}

QFuture<void> KdsWindowMode::init(PreferenceStore &preferences)
{
    const bool stored = preferences.getBool(kFullscreenKey).value_or(false);
    WindowManager &wm = m_windowManager;
    QList<std::function<QFuture<void>()>> boot;
    for (WindowBootAction action : desktopBootSequence(stored)) {
        switch (action) {
        case WindowBootAction::setFullScreen: boot.append([&wm] { return wm.setFullScreen(true); }); break;
        case WindowBootAction::maximize: boot.append([&wm] { return wm.maximize(); }); break;
        case WindowBootAction::show: boot.append([&wm] { return wm.show(); }); break;
        case WindowBootAction::focus: boot.append([&wm] { return wm.focus(); }); break;
        }
    }
    // The boot steps may wait until the window exists, and this object can be gone by then. The
    // guarded pointer turns them into a finished no-op in that case.
    QPointer<KdsWindowMode> self(this);
    Completer<void> done;
    // The second step completes when the boot steps are registered or run, not when they finish,
    // so the stored value can be published before there is a window.
    const QFuture<void> chain = runInOrder(this, {
        [&wm] { return wm.prepare(); },
        [&wm, boot, self] {
            return wm.runWhenReadyToShow([boot, self] {
                return self ? runInOrder(self, boot) : readyFuture();
            });
        },
    });
    whenDone(chain, this, [this, stored, done](QFuture<void> finished) mutable {
        const std::exception_ptr error = failureOf(finished);
        if (error)
            qCWarning(lcWindowMode).noquote() << "window mode init xato: " + describe(error);
        else
            publish(stored);
        done.complete();
    });
    return done.future();
}

// Maps one action to a window manager call. Only setFullScreen looks at `enabled`; the other
// actions do the same for both directions.
QFuture<void> KdsWindowMode::runStep(FullscreenApplyAction action, bool enabled)
{
    WindowManager &wm = m_windowManager;
    switch (action) {
    case FullscreenApplyAction::setFullScreen: return wm.setFullScreen(enabled);
    case FullscreenApplyAction::resyncPointerSurface: {
        // Shrinking and growing back makes the desktop recompute the pointer
        // area after the mode change.
        Completer<void> done;
        // The size has to be known before it can be changed, so both resizes are started from the
        // answer. A 1920x1080 window goes to 1918x1078 and then back to 1920x1080.
        whenDone(wm.size(), this, [this, &wm, done](QFuture<QSize> answer) mutable {
            QSize current;
            try {
                // result() rethrows a failure held by the future. Passing it to `done` keeps it
                // from escaping the callback and makes this step fail like the others.
                current = answer.result();
            } catch (...) {
                done.fail(std::current_exception());
                return;
            }
            QFuture<void> resized = runInOrder(this, {
                [&wm, current] { return wm.setSize(current - QSize(2, 2)); },
                [&wm, current] { return wm.setSize(current); },
            });
            whenDone(resized, this, [done](QFuture<void> finished) mutable {
                if (const std::exception_ptr error = failureOf(finished))
                    done.fail(error);
                else
                    done.complete();
            });
        });
        return done.future();
    }
    case FullscreenApplyAction::restoreWindowedSize: return wm.setSize(kWindowedSize);
    case FullscreenApplyAction::center: return wm.center();
    case FullscreenApplyAction::show: return wm.show();
    }
    return readyFuture();
}

QFuture<void> KdsWindowMode::setFullscreen(bool enabled)
{
    Completer<void> done;
    QFuture<bool> query;
    try {
        // A window manager that throws instead of returning a failed future takes the same path:
        // the callback below sees a failed query.
        query = m_windowManager.isFullScreen();
    } catch (...) {
        query = failedFuture<bool>(WindowManagerFailure(QStringLiteral("isFullScreen failed")));
    }
    whenDone(query, this, [this, enabled, done](QFuture<bool> answer) mutable {
        bool current = m_fullscreen;
        try {
            current = answer.result();
        } catch (...) {
            // The published value stands in for an unknown window state.
        }
        // No steps run when the window is already in the wanted mode, but the flag is still
        // published: it may be stale if the window changed mode by other means.
        if (current == enabled) {
            publish(enabled);
            done.complete();
            return;
        }
        QList<std::function<QFuture<void>()>> steps;
        for (FullscreenApplyAction action : desktopFullscreenApplySequence(enabled))
            steps.append([this, action, enabled] { return runStep(action, enabled); });
        // Leaving full screen ends maximised, not at 1280x800: setFullScreen(false), setSize,
        // center and show run first, then this maximize.
        if (!enabled)
            steps.append([this] { return m_windowManager.maximize(); });
        whenDone(runInOrder(this, steps), this, [this, enabled, done](QFuture<void> finished) mutable {
            const std::exception_ptr error = failureOf(finished);
            if (error) {
                qCWarning(lcWindowMode).noquote() << "setFullScreen xato: " + describe(error);
            } else {
                // Published before `done` completes, so a caller waiting on the future reads the
                // new value.
                publish(enabled);
                qCInfo(lcWindowMode).noquote() << QStringLiteral("kds fullscreen=%1").arg(enabled ? "true" : "false");
            }
            done.complete();
        });
    });
    return done.future();
}

// Writes the flag as it stands at the call. A switch still in progress is not included, so wait
// for the future of setFullscreen() first.
QFuture<void> KdsWindowMode::persist()
{
    Completer<void> done;
    QFuture<void> write;
    try {
        write = m_store.setBool(kFullscreenKey, m_fullscreen);
    } catch (...) {
        write = failedFuture<void>(StorageFailure(QStringLiteral("write failed")));
    }
    whenDone(write, this, [done](QFuture<void> finished) mutable {
        if (const std::exception_ptr error = failureOf(finished))
            qCWarning(lcWindowMode).noquote() << "fullscreen saqlanmadi: " + describe(error);
        done.complete();
    });
    return done.future();
}

const Provider<WindowManager> windowManagerProvider("windowManagerProvider", [](ProviderRef &) {
    return std::shared_ptr<WindowManager>(std::make_shared<QtWindowManager>());
});

const Provider<KdsWindowMode> kdsWindowModeProvider("kdsWindowModeProvider", [](ProviderRef &ref) {
    auto wm = ref.watch(windowManagerProvider);
    auto store = ref.watch(preferenceStoreProvider);
    // The holder keeps the window manager and store it refers to alive.
    return laterDeletedHolder(new KdsWindowMode(*wm, *store), {wm, store});
});
