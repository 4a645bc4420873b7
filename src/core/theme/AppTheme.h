#pragma once

#include "AppColorTokens.h"
#include "KdsColorTokens.h"
#include "KdsStatusColors.h"
#include "KdsType.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A text role of the theme: size and weight, not scaled.
struct ThemeTextRole {
    qreal size = 14;
    int weight = 400;
    QColor color;
    bool operator==(const ThemeTextRole &) const = default;
};

// What the toolkit's own controls take when a screen gives them no colour.
class ThemeDefinition {
    Q_GADGET
    QML_VALUE_TYPE(themeDefinition)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor CONSTANT)
    Q_PROPERTY(qreal cornerRadius MEMBER cornerRadius CONSTANT)
    Q_PROPERTY(QColor snackBarBackground MEMBER snackBarBackground CONSTANT)
    Q_PROPERTY(QColor snackBarText MEMBER snackBarText CONSTANT)
    Q_PROPERTY(bool snackBarFloating MEMBER snackBarFloating CONSTANT)
    Q_PROPERTY(QColor textButtonColor MEMBER textButtonColor CONSTANT)
    Q_PROPERTY(qreal buttonMinHeight MEMBER buttonMinHeight CONSTANT)
    Q_PROPERTY(qreal buttonLabelSize MEMBER buttonLabelSize CONSTANT)
    Q_PROPERTY(int buttonLabelWeight MEMBER buttonLabelWeight CONSTANT)
    Q_PROPERTY(QColor inputFill MEMBER inputFill CONSTANT)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder CONSTANT)
    Q_PROPERTY(QColor inputFocusBorder MEMBER inputFocusBorder CONSTANT)
    Q_PROPERTY(qreal inputFocusWidth MEMBER inputFocusWidth CONSTANT)
public:
    Brightness brightness = Brightness::Light;
    QColor seed;
    // Tonal scheme from the seed.
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor surface;
    QColor onSurface;
    QColor error;
    // Surfaces.
    QColor pageBackground;
    QColor cardColor;
    QColor outline;
    QColor dividerColor;
    qreal cornerRadius = 0;
    // Notices carry failures: red, floating.
    QColor snackBarBackground;
    QColor snackBarText;
    bool snackBarFloating = true;
    // Buttons: filled brand green, outlined green text, text buttons secondary.
    QColor filledButtonBackground;
    QColor filledButtonText;
    QColor outlinedButtonText;
    QColor textButtonColor;
    qreal buttonMinHeight = 36;
    qreal buttonLabelSize = 15;
    int buttonLabelWeight = 600;
    // Text inputs.
    QColor inputFill;
    QColor inputBorder;
    QColor inputFocusBorder;
    qreal inputFocusWidth = 2;
    // Default text roles.
    ThemeTextRole titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge;

    bool isDark() const { return brightness == Brightness::Dark; }
};

// The light and dark theme definitions, built by one builder from the token sets.
namespace AppTheme {
ThemeDefinition light();
ThemeDefinition dark();
ThemeDefinition build(const AppColorTokens &tokens);
// The toolkit's default family; its digits share one width in every weight,
// which the tabular styles rely on.
QString defaultFontFamily();
} // namespace AppTheme

// The colour scope of the view tree: which token set is in force. The root
// sets `dark` from the theme mode; a tree without a root (a test, a preview)
// follows the platform's palette brightness.
class AppColorsScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppColors)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark WRITE setDark RESET resetDark NOTIFY tokensChanged)
    Q_PROPERTY(AppColorTokens tokens READ tokens NOTIFY tokensChanged)
    Q_PROPERTY(KdsColorTokens kds READ kds NOTIFY tokensChanged)
    Q_PROPERTY(ThemeDefinition theme READ theme NOTIFY tokensChanged)
    Q_PROPERTY(QColor canvas READ canvas NOTIFY tokensChanged)
    Q_PROPERTY(QColor card READ card NOTIFY tokensChanged)
    Q_PROPERTY(QColor border READ border NOTIFY tokensChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY tokensChanged)
    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor brandPale READ brandPale NOTIFY tokensChanged)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor errorPale READ errorPale NOTIFY tokensChanged)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor onBrand READ onBrand CONSTANT)
    // The root sets it from the appearance settings: the status and urgency
    // colours of statusColors come from the colour-blind safe palette.
    Q_PROPERTY(bool colorBlindSafe READ colorBlindSafe WRITE setColorBlindSafe NOTIFY statusColorsChanged)
    Q_PROPERTY(KdsStatusColors statusColors READ statusColors NOTIFY statusColorsChanged)
public:
    using QObject::QObject;

    bool isDark() const;
    void setDark(bool dark);
    void resetDark();

    const AppColorTokens &tokens() const { return AppColorTokens::forBrightness(brightness()); }
    const KdsColorTokens &kds() const { return KdsColorTokens::forBrightness(brightness()); }
    const KdsStatusColors &statusColors() const { return KdsStatusColors::of(brightness(), m_colorBlindSafe); }
    bool colorBlindSafe() const { return m_colorBlindSafe; }
    void setColorBlindSafe(bool safe);
    ThemeDefinition theme() const { return AppTheme::build(tokens()); }
    QColor canvas() const { return KdsSurface::canvasFor(tokens()); }
    QColor card() const { return KdsSurface::cardFor(tokens()); }
    QColor border() const { return KdsSurface::borderFor(tokens()); }
    QColor hairline() const { return KdsSurface::hairlineFor(tokens()); }
    QColor brand() const { return QColor(KdsColors::brandGreen); }
    QColor brandPale() const;
    QColor error() const { return QColor(KdsColors::errorRed); }
    QColor errorPale() const;
    QColor amber() const { return QColor(KdsColors::amberBrown); }
    QColor onBrand() const { return QColor(KdsColors::white); }

    // A colour at the given opacity (0..1), for tints such as the 12 % icon tiles.
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const;

    static bool platformIsDark();

Q_SIGNALS:
    // Only when the brightness in force changes: the other set of the same
    // brightness does not exist, so nothing else could change.
    void tokensChanged();
    // The brightness or the palette changed.
    void statusColorsChanged();

private:
    Brightness brightness() const { return isDark() ? Brightness::Dark : Brightness::Light; }

    std::optional<bool> m_dark;
    bool m_colorBlindSafe = false;
};
