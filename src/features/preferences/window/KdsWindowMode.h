#pragma once

#include "WindowSequences.h"

#include "core/providers/AppContainer.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class PreferenceStore;
class WindowManager;

// Whether the display runs full screen: brought up in the stored mode at
// start, switched on request, stored only by persist().
class KdsWindowMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fullscreen READ isFullscreen NOTIFY fullscreenChanged)
public:
    static inline const QString kFullscreenKey = QStringLiteral("kds.window.fullscreen");
    static constexpr QSize kWindowedSize{1280, 800};

    KdsWindowMode(WindowManager &windowManager, PreferenceStore &store, QObject *parent = nullptr);

    bool isFullscreen() const { return m_fullscreen; }

    // Start-up: never fails; a failure is logged and the value stays false.
    QFuture<void> init(PreferenceStore &preferences);
    // Never fails; a failed switch is logged and keeps the published value.
    QFuture<void> setFullscreen(bool enabled);
    // Stores the published value; a failed write is logged, never reported.
    QFuture<void> persist();

Q_SIGNALS:
    void fullscreenChanged();

private:
    void publish(bool value);
    QFuture<void> runStep(FullscreenApplyAction action, bool enabled);

    WindowManager &m_windowManager;
    PreferenceStore &m_store;
    bool m_fullscreen = false;
};

class WindowManager;
extern const Provider<WindowManager> windowManagerProvider;
extern const Provider<KdsWindowMode> kdsWindowModeProvider;
