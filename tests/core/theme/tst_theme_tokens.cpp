/*
 * Checks the colour tokens, text styles and theme values for light and dark. Several cases are
 * tables: a slot ending in _data adds the rows, and the slot of the same name runs once per row
 * and fetches the columns by name. The role table is read through the meta-object, so a new QColor
 * property is covered without a new row. The class keeps no state; a case that changes a scope or
 * a scale builds its own object, so the order of the cases does not matter. The last case reads
 * the QML sources from disk instead.
 */
#include "AppColorTokens.h"
#include "AppTheme.h"
#include "KdsColorTokens.h"
#include "KdsType.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using StyleFn = std::function<KdsTextStyle(qreal)>;
// Lets a style function travel through a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(StyleFn)

namespace {

// One row per colour role of a token set and brightness: "kds.success/dark".
template<typename Set>
void addRoleRows(const char *group)
{
    // Starts at propertyOffset() to take the properties the set itself declares and leave out
    // inherited ones.
    const QMetaObject &meta = Set::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // A token set may carry properties that are not colours; read as QColor they would come
        // out invalid and fail the row.
        if (property.metaType() != QMetaType::fromType<QColor>())
            continue;
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const QByteArray tag = QByteArray(group) + '.' + property.name() + (b == Brightness::Dark ? "/dark" : "/light");
            QTest::newRow(tag.constData()) << property.readOnGadget(&Set::forBrightness(b)).template value<QColor>();
        }
    }
}

} // namespace

class TstThemeTokens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokenSetsAreTheTwoConstants()
    {
        QCOMPARE(AppColorTokens::light().brightness, Brightness::Light);
        QCOMPARE(AppColorTokens::dark().brightness, Brightness::Dark);
        // Compares addresses, not values: forBrightness() must hand out the shared constant
        // itself, not an equal copy.
        QCOMPARE(&AppColorTokens::forBrightness(Brightness::Dark), &AppColorTokens::dark());
        // Light backgrounds carry dark text and the other way round.
        QVERIFY(AppColorTokens::light().background.lightness() > AppColorTokens::light().textPrimary.lightness());
        QVERIFY(AppColorTokens::dark().background.lightness() < AppColorTokens::dark().textPrimary.lightness());
    }

    void surfaces_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("canvas") << 0;
        QTest::newRow("card") << 1;
        QTest::newRow("border") << 2;
        QTest::newRow("hairline") << 3;
    }

    void surfaces()
    {
        QFETCH(int, which);
        // Pairs the surface with the token it is measured against, so one choice of row serves
        // both brightnesses. Row 3, the hairline, falls to default.
        const auto pick = [which](const AppColorTokens &t) {
            switch (which) {
            case 0: return std::pair{KdsSurface::canvasFor(t), t.background};
            case 1: return std::pair{KdsSurface::cardFor(t), t.surface};
            case 2: return std::pair{KdsSurface::borderFor(t), t.border};
            default: return std::pair{KdsSurface::hairlineFor(t), t.divider};
            }
        };
        // Dark surfaces are the tokens unchanged, while light ones must differ from their token
        // and be fully opaque. A change to KdsSurface has to keep both halves.
        const auto [darkSurface, darkToken] = pick(AppColorTokens::dark());
        QCOMPARE(darkSurface, darkToken);
        const auto [lightSurface, lightToken] = pick(AppColorTokens::light());
        QVERIFY2(lightSurface != lightToken, "the light appearance has surfaces of its own");
        QCOMPARE(lightSurface.alpha(), 255);
    }

    void styles_data()
    {
        QTest::addColumn<StyleFn>("style");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("tabular");
        QTest::addColumn<qreal>("spacing");
        // The lambdas below capture this by value because they are stored in the table and called
        // from styles(), after this function has returned.
        const QColor c(Qt::red);
        // The typed parameters turn literals such as 11 or 0 into qreal. Qt Test wants the exact
        // column type, so an int streamed straight into a qreal column would abort the run.
        auto row = [](const char *name, StyleFn fn, qreal size, int weight, qreal height, bool tabular, qreal spacing) {
            QTest::newRow(name) << fn << size << weight << height << tabular << spacing;
        };
        row("stripTitle", [c](qreal s) { return KdsType::stripTitle(s, c); }, 11, 600, 1.1, false, 0);
        row("stripMeta", [c](qreal s) { return KdsType::stripMeta(s, c); }, 11, 400, 1.1, true, 0);
        row("ticketTimer", [](qreal s) { return KdsType::ticketTimer(s); }, 14, 700, 1.0, true, 0);
        row("ticketNumber", [](qreal s) { return KdsType::ticketNumber(s); }, 20, 700, 1.0, true, 0);
        row("ticketMeta", [c](qreal s) { return KdsType::ticketMeta(s, c); }, 12, 500, 1.25, false, 0);
        row("navTimer", [c](qreal s) { return KdsType::navTimer(s, c); }, 26, 700, 1.0, true, 0);
        row("navLabel", [c](qreal s) { return KdsType::navLabel(s, c); }, 10, 600, 1.1, false, 0.6);
        row("sectionTitle", [](qreal s) { return KdsType::sectionTitle(s); }, 14, 600, 1.25, false, 0.6);
        row("modalTitle", [](qreal s) { return KdsType::modalTitle(s); }, 15, 600, 1.25, false, 0.6);
        row("emptyTitle", [c](qreal s) { return KdsType::emptyTitle(s, c); }, 17, 600, 1.2, false, 0);
        row("emptyHint", [c](qreal s) { return KdsType::emptyHint(s, c); }, 12, 400, 1.35, false, 0);
        row("body", [](qreal s) { return KdsType::body(s); }, 13, 400, 1.35, false, 0);
        row("bodyStrong", [c](qreal s) { return KdsType::bodyStrong(s, c); }, 13, 600, 1.35, false, 0);
        row("caption", [c](qreal s) { return KdsType::caption(s, c); }, 11, 400, 1.3, false, 0);
        row("button", [](qreal s) { return KdsType::button(s); }, 13, 600, 1.1, false, 0);
        row("tag", [c](qreal s) { return KdsType::tag(s, c); }, 10, 600, 1.15, false, 0);
        row("tableHeader", [c](qreal s) { return KdsType::tableHeader(s, c); }, 11, 600, 1.2, false, 0);
        row("tableCell", [c](qreal s) { return KdsType::tableCell(s, c); }, 12, 400, 1.25, true, 0);
        row("dishName", [c](qreal s) { return KdsType::dishName(s, c, false); }, 16, 500, 1.25, false, 0);
        row("dishMeta", [c](qreal s) { return KdsType::dishMeta(s, c); }, 11, 400, 1.25, false, 0);
        row("dishQty", [c](qreal s) { return KdsType::dishQty(s, c); }, 16, 700, 1.25, true, 0);
    }

    void styles()
    {
        QFETCH(StyleFn, style);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(qreal, height);
        QFETCH(bool, tabular);
        QFETCH(qreal, spacing);
        const KdsTextStyle plain = style(1.0);
        QCOMPARE(plain.pixelSize, size);
        QCOMPARE(plain.weight, weight);
        QCOMPARE(plain.lineHeight, height);
        QCOMPARE(plain.tabularFigures, tabular);
        QCOMPARE(plain.letterSpacing, spacing);
        // The scale multiplies the size alone, so a stripTitle of 11 px becomes 16.5 px at 1.5.
        QCOMPARE(style(1.5).pixelSize, size * 1.5);

        if (tabular) {
            // Running clocks must not shift: every digit of the default font
            // has one advance, at this style's weight and size.
            for (qreal scale : {1.0, 1.5}) {
                // Measures the font the style itself builds, so its weight, size and digit setting
                // all take part.
                const QFontMetricsF fm(style(scale).font());
                const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
                for (char d = '1'; d <= '9'; ++d)
                    QCOMPARE(fm.horizontalAdvance(QLatin1Char(d)), zero);
                // Equal single digits are not quite enough, as kerning between neighbours could
                // still move a clock; whole strings with the narrowest and widest looking digits
                // cover that.
                QCOMPARE(fm.horizontalAdvance(QStringLiteral("11:11")), fm.horizontalAdvance(QStringLiteral("08:08")));
            }
        }
    }

    // The optional last argument multiplies on top of the scale: dishName is 16 × 1.5 × 1.2 =
    // 28.8, dishMeta 11 × 1.0 × 1.6 = 17.6 and dishQty 16 × 2.0 × 0.85 = 27.2. Factors like 1.2
    // have no exact binary form, hence the fuzzy compare.
    void scaledSizesOfTheTable()
    {
        QCOMPARE(KdsType::navTimer(1.5, Qt::black).pixelSize, 39.0);
        QCOMPARE(KdsType::stripMeta(1.5, Qt::black).pixelSize, 16.5);
        QVERIFY(qFuzzyCompare(KdsType::dishName(1.5, Qt::black, false, 1.2).pixelSize, 28.8));
        QVERIFY(qFuzzyCompare(KdsType::dishMeta(1.0, Qt::black, 1.6).pixelSize, 17.6));
        QVERIFY(qFuzzyCompare(KdsType::dishQty(2.0, Qt::black, 0.85).pixelSize, 27.2));
    }

    void coloursAndDecoration()
    {
        QCOMPARE(KdsType::ticketTimer(1).color, std::optional<QColor>(QColor(Qt::white)));
        QCOMPARE(KdsType::sectionTitle(1).color, std::optional<QColor>(QColor(Qt::white)));
        // No colour given means an empty optional, not black, so a caller can tell "unset" from a
        // chosen colour. The ticket timer and the section title fall back to white instead.
        QVERIFY(!KdsType::body(1).color.has_value());
        QCOMPARE(KdsType::body(1, QColor(Qt::red)).color, std::optional<QColor>(QColor(Qt::red)));
        QCOMPARE(KdsType::caption(1, Qt::blue).color, std::optional<QColor>(QColor(Qt::blue)));
        QVERIFY(!KdsType::dishName(1, Qt::black, false).lineThrough);
        // The flag and the font are checked apart, because a style could carry lineThrough and
        // still build a font without the strike.
        QVERIFY(!KdsType::dishName(1, Qt::black, false).font().strikeOut());
        QVERIFY(KdsType::dishName(1, Qt::black, true).lineThrough);
        QVERIFY(KdsType::dishName(1, Qt::black, true).font().strikeOut());
        QVERIFY(!KdsType::dishQty(1, Qt::black).lineThrough);
    }

    void qmlFaceFollowsTheScale()
    {
        KdsTypeQml type;
        QSignalSpy spy(&type, &KdsTypeQml::scaleChanged);
        type.setScale(1.5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(type.navTimer().pixelSize, 39.0);
        type.setScale(1.5);
        // Setting the same scale again must stay silent, so bindings are not evaluated for
        // nothing.
        QCOMPARE(spy.count(), 1);
        type.setDishScale(1.2);
        // Both factors are in force here: 16 × 1.5 × 1.2 = 28.8.
        QVERIFY(qFuzzyCompare(type.dishName().pixelSize, 28.8));
        QVERIFY(type.dishNameStruck().lineThrough);
        type.setScale(0); // not a scale: ignored
        QCOMPARE(type.scale(), 1.5);
    }

    void themeDefinitions_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void themeDefinitions()
    {
        QFETCH(bool, dark);
        const AppColorTokens &tokens = dark ? AppColorTokens::dark() : AppColorTokens::light();
        const ThemeDefinition t = dark ? AppTheme::dark() : AppTheme::light();
        QCOMPARE(t.isDark(), dark);
        // QColor(QRgb) ignores the alpha byte and makes the colour opaque, which loses nothing
        // here since the byte is FF. Values written as literals in this case are the same in light
        // and dark; the others follow the tokens.
        QCOMPARE(t.seed, QColor(0xFF38A169));
        QCOMPARE(t.surface, tokens.surface);
        QCOMPARE(t.error, QColor(0xFFDC2626));
        QCOMPARE(t.pageBackground, KdsSurface::canvasFor(tokens));
        // The plain token, not KdsSurface::cardFor(), which gives another colour in light. The
        // page background, outline and divider do go through KdsSurface.
        QCOMPARE(t.cardColor, tokens.surface);
        QCOMPARE(t.outline, KdsSurface::borderFor(tokens));
        QCOMPARE(t.dividerColor, KdsSurface::hairlineFor(tokens));
        QCOMPARE(t.cornerRadius, 0.0);
        QCOMPARE(t.snackBarBackground, QColor(0xFFDC2626));
        QCOMPARE(t.snackBarText, QColor(Qt::white));
        QVERIFY(t.snackBarFloating);
        QCOMPARE(t.filledButtonBackground, QColor(0xFF38A169));
        QCOMPARE(t.filledButtonText, QColor(Qt::white));
        QCOMPARE(t.outlinedButtonText, QColor(0xFF38A169));
        QCOMPARE(t.textButtonColor, tokens.textSecondary);
        QCOMPARE(t.buttonMinHeight, 36.0);
        QCOMPARE(t.buttonLabelSize, 15.0);
        QCOMPARE(t.buttonLabelWeight, 600);
        QCOMPARE(t.inputFill, tokens.surfaceRaised);
        QCOMPARE(t.inputBorder, KdsSurface::borderFor(tokens));
        QCOMPARE(t.inputFocusBorder, QColor(0xFF38A169));
        QCOMPARE(t.inputFocusWidth, 2.0);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(t.titleLarge, (ThemeTextRole{20, 600, tokens.textPrimary}));
        QCOMPARE(t.bodyLarge, (ThemeTextRole{16, 500, tokens.textPrimary}));
        QCOMPARE(t.bodySmall, (ThemeTextRole{12, 400, tokens.textSecondary}));
        QCOMPARE(t.labelLarge, (ThemeTextRole{15, 600, tokens.textPrimary}));
    }

    void scopeNotifiesOnlyOnBrightnessChange()
    {
        AppColorsScope scope;
        // Without a root setting it, the scope follows the platform.
        QCOMPARE(scope.isDark(), AppColorsScope::platformIsDark());
        QCOMPARE(scope.tokens().isDark(), scope.isDark());
        QSignalSpy spy(&scope, &AppColorsScope::tokensChanged);
        // Flips whatever the platform gave, so this is a real change on a light and on a dark
        // machine alike.
        scope.setDark(!scope.isDark());
        QCOMPARE(spy.count(), 1);
        scope.setDark(scope.isDark());
        QCOMPARE(spy.count(), 1);
        // Whether this call changes anything depends on the platform's start value, so the signal
        // count is no longer checked from here on.
        scope.setDark(true);
        QCOMPARE(scope.tokens(), AppColorTokens::dark());
        QCOMPARE(scope.kds(), KdsColorTokens::dark());
        QCOMPARE(scope.canvas(), AppColorTokens::dark().background);
        scope.setDark(false);
        QCOMPARE(scope.canvas(), KdsSurface::canvasFor(AppColorTokens::light()));
        QCOMPARE(scope.kds(), KdsColorTokens::light());
        // The margin leaves room for alpha rounded to 8 bits: 0.12 becomes 31/255, about 0.1216.
        QVERIFY(qAbs(scope.alpha(scope.brand(), 0.12).alphaF() - 0.12) < 0.01);
    }

    // Every colour role, light and dark: a role left out of one set comes
    // out invalid, which QML draws as black or not at all.
    void everyRoleInBothSets_data()
    {
        QTest::addColumn<QColor>("color");
        addRoleRows<AppColorTokens>("tokens");
        addRoleRows<KdsColorTokens>("kds");
    }

    void everyRoleInBothSets()
    {
        QFETCH(QColor, color);
        QVERIFY(color.isValid());
    }

    // Overlays and shades let what is under them show through, in both sets
    // (QColor(QRgb) would quietly make them solid).
    void translucentRolesKeepTheirAlpha_data()
    {
        QTest::addColumn<QByteArray>("role");
        for (const char *role : {"scrim", "techCardScrim", "chromeTextDim", "chromePressed", "stripToggle",
                                 "stripTogglePressed", "dialogPressed", "pickerChip", "dashboardSince", "fabShadow"})
            QTest::newRow(role) << QByteArray(role);
    }

    void translucentRolesKeepTheirAlpha()
    {
        QFETCH(QByteArray, role);
        const QMetaObject &meta = KdsColorTokens::staticMetaObject;
        // A name that is not a property gives -1, so a renamed role fails by name instead of
        // reading an invalid property.
        const int index = meta.indexOfProperty(role.constData());
        QVERIFY2(index >= 0, "no such role");
        for (const KdsColorTokens *set : {&KdsColorTokens::light(), &KdsColorTokens::dark()}) {
            const int alpha = meta.property(index).readOnGadget(set).value<QColor>().alpha();
            // Both ends are shut out: 0 would make the role invisible, 255 would hide what lies
            // under it.
            QVERIFY2(alpha > 0 && alpha < 255, qPrintable(QStringLiteral("alpha %1").arg(alpha)));
        }
    }

    // The views take every colour from the theme: no QML file under src/
    // spells one out.
    void qmlSpellsOutNoColour()
    {
        const QString src = QStringLiteral(KDS_SOURCE_DIR "/src");
        // The \1 asks for the same quote at both ends, so "#fff" and '#FF38A169' match while "#12"
        // has too few digits. Colour names are not looked for.
        static const QRegularExpression literal(QStringLiteral("([\"'])#[0-9A-Fa-f]{3,8}\\1"));
        QStringList found;
        int files = 0;
        QDirIterator it(src, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // No step in the loop header: m.next() in the body moves the iterator on, and
                // removing that call would loop for ever. Hits are collected rather than failed at
                // once, so one run lists them all.
                for (auto m = literal.globalMatch(lines[i]); m.hasNext();)
                    found << QStringLiteral("%1:%2: %3").arg(QDir(src).relativeFilePath(file.fileName())).arg(i + 1)
                                 .arg(m.next().captured(0));
            }
        }
        // With a wrong source path nothing would be scanned and the empty list would pass; this
        // makes that a failure.
        QVERIFY2(files > 0, qPrintable(QStringLiteral("no QML file under ") + src));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("colours to take from AppColors instead:\n")
                                             + found.join(QLatin1Char('\n'))));
    }
};

// Needs the GUI application, not the guiless one: fonts and their metrics work only once a
// QGuiApplication exists.
QTEST_MAIN(TstThemeTokens)
#include "tst_theme_tokens.moc"
