#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

enum class Brightness { Light, Dark };

// The colour roles of the interface. Exactly two sets exist, light() and
// dark(); nothing else builds one.
class AppColorTokens {
    Q_GADGET
    QML_VALUE_TYPE(appColorTokens)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceRaised MEMBER surfaceRaised CONSTANT)
    Q_PROPERTY(QColor surfaceMuted MEMBER surfaceMuted CONSTANT)
    Q_PROPERTY(QColor chrome MEMBER chrome CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
public:
    QColor background;
    QColor surface;
    QColor surfaceRaised;
    QColor surfaceMuted;
    QColor chrome;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor border;
    QColor divider;
    Brightness brightness = Brightness::Light;

    bool isDark() const { return brightness == Brightness::Dark; }

    static const AppColorTokens &light();
    static const AppColorTokens &dark();
    static const AppColorTokens &forBrightness(Brightness b) { return b == Brightness::Dark ? dark() : light(); }

    bool operator==(const AppColorTokens &) const = default;
};

// Colours that mean the same on every screen.
namespace KdsColors {
inline constexpr QRgb brandGreen = 0xFF38A169;
inline constexpr QRgb errorRed = 0xFFDC2626;
// Warnings, and the tone of "nothing found" style cards.
inline constexpr QRgb amberBrown = 0xFFB7791F;
inline constexpr QRgb white = 0xFFFFFFFF;
} // namespace KdsColors

// Canvas, card, border and hairline of the kitchen screens. Dark: the tokens;
// light: fixed colours of their own, a touch cooler than the light tokens.
namespace KdsSurface {
QColor canvasFor(const AppColorTokens &tokens);
QColor cardFor(const AppColorTokens &tokens);
QColor borderFor(const AppColorTokens &tokens);
QColor hairlineFor(const AppColorTokens &tokens);
} // namespace KdsSurface
