/*
 * Supplies the light and dark sets of shared colours, and the surface colours of the kitchen
 * screens that depend on them. Each set is built on first use and handed out by const reference,
 * so callers share one object. The surface functions ask the set whether it is dark, then take its
 * token or a fixed light colour.
 */
#include "AppColorTokens.h"

const AppColorTokens &AppColorTokens::light()
{
    // Designated initialisers must follow the order in which the members are declared.
    static const AppColorTokens tokens{
        .background = QColor(0xFFF4F5F7),
        .surface = QColor(0xFFFFFFFF),
        .surfaceRaised = QColor(0xFFF1F3F5),
        .surfaceMuted = QColor(0xFFEEF0F3),
        .chrome = QColor(0xFF1F2933),
        .textPrimary = QColor(0xFF111827),
        .textSecondary = QColor(0xFF4B5563),
        .textMuted = QColor(0xFF8A94A3),
        .border = QColor(0xFFE5E7EB),
        .divider = QColor(0xFFEDEFF2),
        .brightness = Brightness::Light,
    };
    return tokens;
}

const AppColorTokens &AppColorTokens::dark()
{
    static const AppColorTokens tokens{
        .background = QColor(0xFF0F172A),
        .surface = QColor(0xFF1E293B),
        .surfaceRaised = QColor(0xFF273449),
        .surfaceMuted = QColor(0xFF172033),
        .chrome = QColor(0xFF0B1120),
        .textPrimary = QColor(0xFFF1F5F9),
        .textSecondary = QColor(0xFFCBD5E1),
        .textMuted = QColor(0xFF7C8BA1),
        .border = QColor(0xFF334155),
        .divider = QColor(0xFF243044),
        .brightness = Brightness::Dark,
    };
    return tokens;
}

namespace KdsSurface {

QColor canvasFor(const AppColorTokens &tokens)
{
    // For light() this gives 0xFFEEF1F4, not the set's own background 0xFFF4F5F7.
    return tokens.isDark() ? tokens.background : QColor(0xFFEEF1F4);
}

QColor cardFor(const AppColorTokens &tokens)
{
    return tokens.isDark() ? tokens.surface : QColor(0xFFFCFCFD);
}

QColor borderFor(const AppColorTokens &tokens)
{
    return tokens.isDark() ? tokens.border : QColor(0xFFD5DBE1);
}

QColor hairlineFor(const AppColorTokens &tokens)
{
    return tokens.isDark() ? tokens.divider : QColor(0xFFE3E7EB);
}

} // namespace KdsSurface
