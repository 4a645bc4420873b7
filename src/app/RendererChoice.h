#pragma once

#include <QString>

#include <functional>
#include <optional>

class PreferenceStore;

// Which renderer draws the window, decided once before it exists. On a PC
// without a graphics chip OpenGL is Mesa's software rasteriser, which redraws
// the whole window through emulated shaders on every clock tick; Qt Quick's
// own software renderer then costs a fraction of that. What the installer set
// wins: a backend in the environment, then "kds.window.renderer" in the
// preference file ("auto", the default, "software" or "gpu").
class RendererChoice {
public:
    enum class Renderer { Default, Software };

    static inline const QString kPreferenceKey = QStringLiteral("kds.window.renderer");

    struct Inputs {
        QString quickBackend; // QT_QUICK_BACKEND (or the older QMLSCENE_DEVICE)
        QString rhiBackend;   // QSG_RHI_BACKEND
        QString preference;   // the preference file's value, empty when absent
        // A device node of a graphics chip. Without one OpenGL can only be a
        // software rasteriser, and the probe (which loads it, a fifth of a
        // second at start-up) is not needed.
        bool graphicsDevice = true;
    };
    // The OpenGL renderer's name, or nothing when no OpenGL context can be made.
    using Probe = std::function<std::optional<QString>()>;

    // The probe runs only when neither the environment nor the preference decides.
    static RendererChoice decide(const Inputs &inputs, const Probe &probe);
    // devRoot: where the device nodes are ("/dev"; a folder of its own in tests).
    static Inputs inputsOf(const PreferenceStore &store, const QString &devRoot = QStringLiteral("/dev"));
    // Needs the application object; makes and drops one OpenGL context.
    static std::optional<QString> probeOpenGl();
    static bool isSoftwareRasteriser(const QString &openGlRenderer);
    // Whether devRoot ("/dev") holds a graphics chip's node: anything in dri/
    // (Mesa's drivers), or NVIDIA's own driver.
    static bool hasGraphicsDevice(const QString &devRoot = QStringLiteral("/dev"));

    Renderer renderer() const { return m_renderer; }
    // Why, in a few words, for the start-up log.
    QString reason() const { return m_reason; }
    // Tells Qt Quick; before the first window.
    void apply() const;
    // "software renderer: OpenGL is llvmpipe (...), a software rasteriser"
    QString describe() const;

    // Start-up: decides with the real probe, applies and logs the choice.
    static RendererChoice chooseAndApply(const PreferenceStore &store);

private:
    Renderer m_renderer = Renderer::Default;
    QString m_reason;
};
