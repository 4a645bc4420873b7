/*
 * Turns rows of base figures into finished text styles. A named function passes its row and the
 * caller's scale to make(), which fills a KdsTextStyle; font() later converts that style into a
 * QFont when a view asks for one. The setters at the end belong to the QML singleton: they store
 * the two scales its getters feed into the same functions, and signal when a stored scale changes.
 */
#include "KdsType.h"

#include "AppTheme.h"

#include <cmath>

QFont KdsTextStyle::font() const
{
    QFont f(AppTheme::defaultFontFamily());
    // QFont takes a whole pixel size above zero, so the scaled size is rounded and held at 1 or
    // more: 11 at scale 1.5 is 16.5 and becomes 17, and a default style of size 0 gives 1.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStrikeOut(lineThrough);
    // Line height, colour and the tabular-figures flag are not carried by the returned font; the
    // text that uses it reads them from the style.
    return f;
}

namespace {

// Filled by position in the rows below, so the field order is part of their meaning: {600, 10,
// 1.1, false, 0.6} must spell out false to reach the spacing.
struct Spec {
    int weight;
    qreal size;
    qreal height;
    bool tabular = false;
    qreal spacing = 0;
};

KdsTextStyle make(const Spec &spec, qreal scale, std::optional<QColor> color)
{
    KdsTextStyle style;
    // Only the size is multiplied. The line height is a ratio and grows with it, while letter
    // spacing keeps its pixel value at each scale.
    style.pixelSize = spec.size * scale;
    style.weight = spec.weight;
    style.lineHeight = spec.height;
    style.tabularFigures = spec.tabular;
    style.letterSpacing = spec.spacing;
    // An invalid colour given positionally means "inherit", as an omitted named one does.
    if (color && color->isValid())
        style.color = color;
    return style;
}

const QColor kWhite(0xFFFFFFFF);

} // namespace

namespace KdsType {

KdsTextStyle stripTitle(qreal scale, const QColor &color) { return make({600, 11, 1.1}, scale, color); }
KdsTextStyle stripMeta(qreal scale, const QColor &color) { return make({400, 11, 1.1, true}, scale, color); }
KdsTextStyle ticketTimer(qreal scale) { return make({700, 14, 1.0, true}, scale, kWhite); }
KdsTextStyle ticketNumber(qreal scale, std::optional<QColor> color) { return make({700, 20, 1.0, true}, scale, color); }
KdsTextStyle ticketMeta(qreal scale, const QColor &color) { return make({500, 12, 1.25}, scale, color); }
KdsTextStyle navTimer(qreal scale, const QColor &color) { return make({700, 26, 1.0, true}, scale, color); }
KdsTextStyle navLabel(qreal scale, const QColor &color) { return make({600, 10, 1.1, false, 0.6}, scale, color); }
KdsTextStyle sectionTitle(qreal scale) { return make({600, 14, 1.25, false, 0.6}, scale, kWhite); }
KdsTextStyle modalTitle(qreal scale, std::optional<QColor> color) { return make({600, 15, 1.25, false, 0.6}, scale, color); }
KdsTextStyle emptyTitle(qreal scale, const QColor &color) { return make({600, 17, 1.2}, scale, color); }
KdsTextStyle emptyHint(qreal scale, const QColor &color) { return make({400, 12, 1.35}, scale, color); }
KdsTextStyle body(qreal scale, std::optional<QColor> color) { return make({400, 13, 1.35}, scale, color); }
KdsTextStyle bodyStrong(qreal scale, const QColor &color) { return make({600, 13, 1.35}, scale, color); }
KdsTextStyle caption(qreal scale, const QColor &color) { return make({400, 11, 1.3}, scale, color); }
KdsTextStyle button(qreal scale, std::optional<QColor> color) { return make({600, 13, 1.1}, scale, color); }
KdsTextStyle tag(qreal scale, const QColor &color) { return make({600, 10, 1.15}, scale, color); }
KdsTextStyle tableHeader(qreal scale, const QColor &color) { return make({600, 11, 1.2}, scale, color); }
KdsTextStyle tableCell(qreal scale, const QColor &color) { return make({400, 12, 1.25, true}, scale, color); }

KdsTextStyle dishName(qreal scale, const QColor &color, bool lineThrough, qreal dishScale)
{
    // The two scales multiply: with dishScale 1.5 and scale 2 the size is 16 * 1.5 * 2 = 48
    // pixels. The strike is set afterwards because Spec has no field for it.
    KdsTextStyle style = make({500, 16 * dishScale, 1.25}, scale, color);
    style.lineThrough = lineThrough;
    return style;
}

KdsTextStyle dishMeta(qreal scale, const QColor &color, qreal dishScale)
{
    return make({400, 11 * dishScale, 1.25}, scale, color);
}

KdsTextStyle dishQty(qreal scale, const QColor &color, qreal dishScale)
{
    return make({700, 16 * dishScale, 1.25, true}, scale, color);
}

} // namespace KdsType

void KdsTypeQml::setScale(qreal scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Keeping the stored scale above zero also matters to qFuzzyCompare, which is relative and
    // unreliable against zero.
    if (!(scale > 0) || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    Q_EMIT scaleChanged();
}

void KdsTypeQml::setDishScale(qreal dishScale)
{
    if (!(dishScale > 0) || qFuzzyCompare(dishScale, m_dishScale))
        return;
    m_dishScale = dishScale;
    // Shares the signal of setScale, so the styles that ignore the dish scale are read again too.
    Q_EMIT scaleChanged();
}

QString KdsTypeQml::fontFamily() const
{
    return AppTheme::defaultFontFamily();
}
