/*
 * Turns a colour set into the theme for the toolkit's controls, and decides which brightness is in
 * force. An explicit dark flag wins; without one the platform palette answers. Tokens and theme
 * are looked up from that answer on each read, so the setters need only signal when the effective
 * value changes.
 */
#include "AppTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Linear blend per channel: t = 0 gives a, t = 1 gives b. The result is opaque whatever the alpha
// of the inputs.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, 1.0);
}

} // namespace

namespace AppTheme {

ThemeDefinition build(const AppColorTokens &tokens)
{
    const QColor seed(KdsColors::brandGreen);
    const QColor error(KdsColors::errorRed);
    const QColor white(KdsColors::white);
    ThemeDefinition t;
    t.brightness = tokens.brightness;
    t.seed = seed;
    // The tone of the seed that reads on each background: the seed itself on
    // light, a lighter tone of it on dark.
    t.primary = tokens.isDark() ? mix(seed, white, 0.25) : seed;
    t.onPrimary = tokens.isDark() ? QColor(0xFF0B2A17) : white;
    // On light, red moves 14 % of the way from 255 to the seed's 56, to about 227.
    t.primaryContainer = mix(tokens.surface, seed, tokens.isDark() ? 0.25 : 0.14);
    t.surface = tokens.surface;
    t.onSurface = tokens.textPrimary;
    t.error = error;
    t.pageBackground = KdsSurface::canvasFor(tokens);
    t.cardColor = tokens.surface;
    t.outline = KdsSurface::borderFor(tokens);
    t.dividerColor = KdsSurface::hairlineFor(tokens);
    t.cornerRadius = 0;
    t.snackBarBackground = error;
    t.snackBarText = white;
    t.snackBarFloating = true;
    t.filledButtonBackground = seed;
    t.filledButtonText = white;
    t.outlinedButtonText = seed;
    t.textButtonColor = tokens.textSecondary;
    t.inputFill = tokens.surfaceRaised;
    t.inputBorder = KdsSurface::borderFor(tokens);
    t.inputFocusBorder = seed;
    t.inputFocusWidth = 2;
    t.titleLarge = {20, 600, tokens.textPrimary};
    t.titleMedium = {16, 600, tokens.textPrimary};
    t.titleSmall = {14, 600, tokens.textPrimary};
    t.bodyLarge = {16, 500, tokens.textPrimary};
    t.bodyMedium = {14, 400, tokens.textPrimary};
    t.bodySmall = {12, 400, tokens.textSecondary};
    t.labelLarge = {15, 600, tokens.textPrimary};
    return t;
}

ThemeDefinition light() { return build(AppColorTokens::light()); }
ThemeDefinition dark() { return build(AppColorTokens::dark()); }

QString defaultFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

} // namespace AppTheme

bool AppColorsScope::isDark() const
{
    return m_dark.has_value() ? *m_dark : platformIsDark();
}

void AppColorsScope::setDark(bool dark)
{
    // Taken before the write, as it may come from the platform. With nothing set on a dark
    // platform, setDark(true) pins the value but signals nothing.
    const bool before = isDark();
    m_dark = dark;
    if (before != dark) {
        Q_EMIT tokensChanged();
        Q_EMIT statusColorsChanged();
    }
}

void AppColorsScope::resetDark()
{
    const bool before = isDark();
    m_dark.reset();
    // The override is gone by now, so this asks the platform: dropping a dark override signals on
    // a light platform and stays silent on a dark one.
    if (before != isDark()) {
        Q_EMIT tokensChanged();
        Q_EMIT statusColorsChanged();
    }
}

void AppColorsScope::setColorBlindSafe(bool safe)
{
    if (safe == m_colorBlindSafe)
        return;
    m_colorBlindSafe = safe;
    Q_EMIT statusColorsChanged();
}

QColor AppColorsScope::brandPale() const
{
    return mix(card(), brand(), isDark() ? 0.22 : 0.12);
}

QColor AppColorsScope::errorPale() const
{
    return mix(card(), error(), isDark() ? 0.22 : 0.10);
}

QColor AppColorsScope::alpha(const QColor &color, qreal opacity) const
{
    QColor c = color;
    // Scales the colour's own alpha: opacity 0.5 on a half-transparent colour leaves about a
    // quarter.
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
    return c;
}

bool AppColorsScope::platformIsDark()
{
    // Without an application object there is no palette to ask, so light is assumed.
    if (!qGuiApp)
        return false;
    // Lightness runs from 0 to 255, so this is the darker half.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
