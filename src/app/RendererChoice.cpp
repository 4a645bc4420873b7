/*
 * Picks the renderer from ranked sources and keeps the reason beside the choice for the log.
 * inputsOf() gathers the environment, the preference and the device check, decide() ranks them
 * without touching the system itself, and apply() hands the result to Qt Quick. The OpenGL probe
 * is passed in as a function, so decide() can run with any answer in its place.
 */
#include "RendererChoice.h"

#include "core/logging/Log.h"
#include "core/storage/PreferenceStore.h"

#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

RendererChoice RendererChoice::decide(const Inputs &inputs, const Probe &probe)
{
    RendererChoice choice;
    auto decided = [&choice](Renderer renderer, QString reason) {
        choice.m_renderer = renderer;
        choice.m_reason = std::move(reason);
        return choice;
    };
    // Qt reads these itself: nothing to apply, only to report.
    if (!inputs.quickBackend.isEmpty())
        return decided(inputs.quickBackend == QLatin1String("software") ? Renderer::Software : Renderer::Default,
                       QStringLiteral("QT_QUICK_BACKEND=%1 set in the environment").arg(inputs.quickBackend));
    if (!inputs.rhiBackend.isEmpty())
        return decided(Renderer::Default,
                       QStringLiteral("QSG_RHI_BACKEND=%1 set in the environment").arg(inputs.rhiBackend));

    const QString preference = inputs.preference.trimmed().toLower();
    if (preference == QLatin1String("software"))
        return decided(Renderer::Software, QStringLiteral("%1 is \"software\" in the preference file").arg(kPreferenceKey));
    if (preference == QLatin1String("gpu"))
        return decided(Renderer::Default, QStringLiteral("%1 is \"gpu\" in the preference file").arg(kPreferenceKey));
    // A misspelt value acts like "auto" but is not dropped silently: with "fast", this note is
    // appended to whichever reason is found below, quoting the value as written.
    const QString ignored = preference.isEmpty() || preference == QLatin1String("auto")
        ? QString()
        : QStringLiteral("; %1 \"%2\" is not auto, software or gpu and was ignored").arg(kPreferenceKey, inputs.preference);

    if (!inputs.graphicsDevice)
        return decided(Renderer::Software, QStringLiteral("no graphics chip (nothing in /dev/dri), so OpenGL would be "
                                                          "a software rasteriser")
                                               + ignored);
    // A missing probe function counts like a failed one and leads to the software renderer.
    const std::optional<QString> openGl = probe ? probe() : std::nullopt;
    if (!openGl)
        return decided(Renderer::Software, QStringLiteral("no OpenGL context could be made") + ignored);
    if (isSoftwareRasteriser(*openGl))
        return decided(Renderer::Software,
                       QStringLiteral("OpenGL is %1, a software rasteriser").arg(*openGl) + ignored);
    return decided(Renderer::Default, QStringLiteral("OpenGL is %1").arg(*openGl) + ignored);
}

RendererChoice::Inputs RendererChoice::inputsOf(const PreferenceStore &store, const QString &devRoot)
{
    Inputs inputs;
    inputs.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (inputs.quickBackend.isEmpty())
        inputs.quickBackend = qEnvironmentVariable("QMLSCENE_DEVICE");
    inputs.rhiBackend = qEnvironmentVariable("QSG_RHI_BACKEND");
    inputs.preference = store.getString(kPreferenceKey).value_or(QString());
    inputs.graphicsDevice = hasGraphicsDevice(devRoot);
    return inputs;
}

std::optional<QString> RendererChoice::probeOpenGl()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The order matters: create() must have made the context before makeCurrent() can bind it, and
    // glGetString() needs a current context.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, as the string belongs to the driver. A null name
    // ends up as an empty string and is reported as no OpenGL.
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (renderer.isEmpty())
        return std::nullopt;
    return renderer;
}

bool RendererChoice::isSoftwareRasteriser(const QString &openGlRenderer)
{
    // Mesa's names: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "swrast",
    // and the classic "Software Rasterizer".
    const QString name = openGlRenderer.toLower();
    // Matched as parts of the lower-cased name, so version details around them do not matter:
    // "llvmpipe (LLVM 15.0.6, 256 bits)" matches on "llvmpipe".
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.contains(QLatin1String(software)))
            return true;
    return false;
}

bool RendererChoice::hasGraphicsDevice(const QString &devRoot)
{
    const QDir dri(devRoot + QStringLiteral("/dri"));
    // QDir::System is needed because device nodes such as card0 are not regular files, and QDir
    // leaves them out without it. An empty dri folder counts as no chip.
    if (dri.exists() && !dri.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        return true;
    return QFileInfo::exists(devRoot + QStringLiteral("/nvidiactl"));
}

void RendererChoice::apply() const
{
    // Default sets nothing, which leaves Qt's own choice and a backend from the environment in
    // force.
    if (m_renderer == Renderer::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QString RendererChoice::describe() const
{
    return (m_renderer == Renderer::Software ? QStringLiteral("software renderer: ")
                                             : QStringLiteral("default renderer: "))
        + m_reason;
}

RendererChoice RendererChoice::chooseAndApply(const PreferenceStore &store)
{
    const RendererChoice choice = decide(inputsOf(store), &RendererChoice::probeOpenGl);
    choice.apply();
    qCInfo(lcApp).noquote() << choice.describe();
    return choice;
}
