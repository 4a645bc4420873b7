/*
 * Defines the text style value shared by C++ and QML, the functions that build the named styles,
 * and a QML singleton that exposes them. C++ callers pass a scale, and where needed a colour, to a
 * KdsType function. A QML binding reads a singleton property instead, whose getter calls the same
 * function with the stored scales, so a style is built afresh on each read and nothing is cached.
 * One change signal covers both scales and makes the bindings read again. Styles are returned by
 * value, so a copy kept in C++ stays at the scale it was built with.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One text style: sizes are already multiplied by the display scale.
class KdsTextStyle {
    // A gadget has no signals, so QML sees the fields as constants. A change of scale reaches a
    // text through the singleton's property, which delivers a whole new style.
    Q_GADGET
    QML_VALUE_TYPE(kdsTextStyle)
    Q_PROPERTY(qreal pixelSize MEMBER pixelSize CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(bool tabularFigures MEMBER tabularFigures CONSTANT)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(bool hasColor READ hasColor CONSTANT)
    Q_PROPERTY(QColor color READ colorOrTransparent CONSTANT)
    Q_PROPERTY(bool lineThrough MEMBER lineThrough CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
public:
    // Stays fractional here; rounding to whole pixels happens only in font(), so lengths derived
    // from this value keep their precision.
    qreal pixelSize = 0;
    // On the scale of QFont::Weight, where 400 is normal and 700 is bold; font() casts the number
    // straight to that enum.
    int weight = 400;
    // Multiple of the font size.
    qreal lineHeight = 1.25;
    // A request for digits of equal width, so that running timers and columns of numbers do not
    // shift. It is only a flag for the drawing text: font() does not look at it.
    bool tabularFigures = false;
    // In pixels, added between letters. Zero leaves the font's own spacing untouched.
    qreal letterSpacing = 0;
    // Absent: the surrounding text's colour applies.
    std::optional<QColor> color;
    // The one field that make() leaves at its default; dishName() sets it on the finished style.
    bool lineThrough = false;

    // QML cannot read a std::optional, so the colour is split in two: this flag must be checked
    // first, because colorOrTransparent() gives the same answer for an absent colour as for one
    // set to transparent.
    bool hasColor() const { return color.has_value(); }
    QColor colorOrTransparent() const { return color.value_or(QColor(Qt::transparent)); }
    // The application's default family at this size, weight and spacing.
    QFont font() const;

    // Compares the optional colour as well, so a style that inherits its colour differs from an
    // otherwise equal one that names it.
    bool operator==(const KdsTextStyle &) const = default;
};

// The named text styles. Each takes the display scale of the view that draws
// it; dish styles take the dish-text scale on top.
namespace KdsType {
// The colour may be an invalid QColor, as a default-constructed one is; the style then has no
// colour of its own, just as if std::nullopt had been given.
KdsTextStyle stripTitle(qreal scale, const QColor &color);
KdsTextStyle stripMeta(qreal scale, const QColor &color);
// Takes no colour because white is built in, as in sectionTitle(); hasColor() is therefore true
// for these two whatever the caller does.
KdsTextStyle ticketTimer(qreal scale);
KdsTextStyle ticketNumber(qreal scale, std::optional<QColor> color = std::nullopt);
KdsTextStyle ticketMeta(qreal scale, const QColor &color);
KdsTextStyle navTimer(qreal scale, const QColor &color);
KdsTextStyle navLabel(qreal scale, const QColor &color);
KdsTextStyle sectionTitle(qreal scale);
KdsTextStyle modalTitle(qreal scale, std::optional<QColor> color = std::nullopt);
KdsTextStyle emptyTitle(qreal scale, const QColor &color);
KdsTextStyle emptyHint(qreal scale, const QColor &color);
KdsTextStyle body(qreal scale, std::optional<QColor> color = std::nullopt);
KdsTextStyle bodyStrong(qreal scale, const QColor &color);
KdsTextStyle caption(qreal scale, const QColor &color);
KdsTextStyle button(qreal scale, std::optional<QColor> color = std::nullopt);
KdsTextStyle tag(qreal scale, const QColor &color);
KdsTextStyle tableHeader(qreal scale, const QColor &color);
KdsTextStyle tableCell(qreal scale, const QColor &color);
// The strike applies to the name only; dishMeta() and dishQty() have no such parameter. With the
// default dishScale of 1.0 the size depends on the display scale alone.
KdsTextStyle dishName(qreal scale, const QColor &color, bool lineThrough, qreal dishScale = 1.0);
KdsTextStyle dishMeta(qreal scale, const QColor &color, qreal dishScale = 1.0);
KdsTextStyle dishQty(qreal scale, const QColor &color, qreal dishScale = 1.0);
} // namespace KdsType

// QML face of the text styles: the root binds `scale` and `dishScale`; every
// style property follows them. Colours are given by the text that uses a
// style (KdsText.color), except the ones fixed to white.
class KdsTypeQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KdsType)
    QML_SINGLETON
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(qreal dishScale READ dishScale WRITE setDishScale NOTIFY scaleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(KdsTextStyle stripTitle READ stripTitle NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle stripMeta READ stripMeta NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle ticketTimer READ ticketTimer NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle ticketNumber READ ticketNumber NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle ticketMeta READ ticketMeta NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle navTimer READ navTimer NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle navLabel READ navLabel NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle sectionTitle READ sectionTitle NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle modalTitle READ modalTitle NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle emptyTitle READ emptyTitle NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle emptyHint READ emptyHint NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle body READ body NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle bodyStrong READ bodyStrong NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle caption READ caption NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle button READ button NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle tag READ tag NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle tableHeader READ tableHeader NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle tableCell READ tableCell NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle dishName READ dishName NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle dishNameStruck READ dishNameStruck NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle dishMeta READ dishMeta NOTIFY scaleChanged)
    Q_PROPERTY(KdsTextStyle dishQty READ dishQty NOTIFY scaleChanged)
public:
    using QObject::QObject;

    qreal scale() const { return m_scale; }
    // Zero, negative and NaN values are ignored and the former scale stays, so a binding that
    // briefly yields 0 does not collapse the text. A value nearly equal to the current one emits
    // nothing.
    void setScale(qreal scale);
    qreal dishScale() const { return m_dishScale; }
    // Follows the same rules as setScale() and emits the same signal.
    void setDishScale(qreal dishScale);
    QString fontFamily() const;

    // The empty braces make an invalid QColor, which leaves the style without a colour: QML reads
    // hasColor as false and supplies its own. The getters below that pass braces rely on this.
    KdsTextStyle stripTitle() const { return KdsType::stripTitle(m_scale, {}); }
    KdsTextStyle stripMeta() const { return KdsType::stripMeta(m_scale, {}); }
    KdsTextStyle ticketTimer() const { return KdsType::ticketTimer(m_scale); }
    // Omitting the argument selects std::nullopt, with the same result as the braces above.
    KdsTextStyle ticketNumber() const { return KdsType::ticketNumber(m_scale); }
    KdsTextStyle ticketMeta() const { return KdsType::ticketMeta(m_scale, {}); }
    KdsTextStyle navTimer() const { return KdsType::navTimer(m_scale, {}); }
    KdsTextStyle navLabel() const { return KdsType::navLabel(m_scale, {}); }
    KdsTextStyle sectionTitle() const { return KdsType::sectionTitle(m_scale); }
    KdsTextStyle modalTitle() const { return KdsType::modalTitle(m_scale); }
    KdsTextStyle emptyTitle() const { return KdsType::emptyTitle(m_scale, {}); }
    KdsTextStyle emptyHint() const { return KdsType::emptyHint(m_scale, {}); }
    KdsTextStyle body() const { return KdsType::body(m_scale); }
    KdsTextStyle bodyStrong() const { return KdsType::bodyStrong(m_scale, {}); }
    KdsTextStyle caption() const { return KdsType::caption(m_scale, {}); }
    KdsTextStyle button() const { return KdsType::button(m_scale); }
    KdsTextStyle tag() const { return KdsType::tag(m_scale, {}); }
    KdsTextStyle tableHeader() const { return KdsType::tableHeader(m_scale, {}); }
    KdsTextStyle tableCell() const { return KdsType::tableCell(m_scale, {}); }
    KdsTextStyle dishName() const { return KdsType::dishName(m_scale, {}, false, m_dishScale); }
    // A property read cannot carry an argument, so the struck variant has its own getter. It
    // differs from dishName() in lineThrough alone.
    KdsTextStyle dishNameStruck() const { return KdsType::dishName(m_scale, {}, true, m_dishScale); }
    KdsTextStyle dishMeta() const { return KdsType::dishMeta(m_scale, {}, m_dishScale); }
    KdsTextStyle dishQty() const { return KdsType::dishQty(m_scale, {}, m_dishScale); }

    // Scaled length, for views that only need a number.
    Q_INVOKABLE qreal s(qreal value) const { return value * m_scale; }

Q_SIGNALS:
    // Notifies for both scales and for each style property, so a single emission refreshes all
    // text bound to the singleton.
    void scaleChanged();

private:
    // This and m_dishScale start at 1.0, which gives the base sizes, and stay above zero because
    // their setters refuse anything else.
    qreal m_scale = 1.0;
    qreal m_dishScale = 1.0;
};
