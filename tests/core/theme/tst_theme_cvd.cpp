// The colour-blind safe palette measured: each pair of status colours and of
// ticket band colours, light and dark, seen with normal vision and through
// the protanopia, deuteranopia and tritanopia matrices, stays at least
// kMinApart CIEDE2000 apart, and each carries white text. The measuring code
// is checked against published CIEDE2000 pairs first.
#include "AppTheme.h"
#include "KdsStatusColors.h"

#include "CvdSimulation.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(Cvd::Deficiency)
Q_DECLARE_METATYPE(Cvd::Lab)

namespace {

// Colours this far apart are told apart at a glance across a kitchen; a
// ΔE00 of about 2 is the least a trained eye sees side by side.
constexpr double kMinApart = 20.0;
// White text on a band or a quantity box: WCAG's floor for large bold text.
constexpr double kMinWhiteContrast = 3.0;

struct Role {
    const char *name;
    QColor KdsStatusColors::*member;
};

// The colours a cook must tell apart: a ready line from one still to do
// (waiting and cooking share a colour and differ by their marks), and every
// band from every other (a stopped ticket is as red as a late one).
const QList<QPair<Role, Role>> &pairs()
{
    static const Role waiting{"waiting", &KdsStatusColors::waiting};
    static const Role cooking{"cooking", &KdsStatusColors::cooking};
    static const Role ready{"ready", &KdsStatusColors::ready};
    static const Role normal{"normal", &KdsStatusColors::normal};
    static const Role warning{"warning", &KdsStatusColors::warning};
    static const Role late{"late", &KdsStatusColors::late};
    static const Role done{"done", &KdsStatusColors::done};
    static const QList<QPair<Role, Role>> list{
        {waiting, ready}, {cooking, ready},
        {normal, warning}, {normal, late}, {normal, done}, {warning, late}, {warning, done}, {late, done},
    };
    return list;
}

QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

class TstThemeCvd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sharma, Wu and Dalal (2005), the formula's published test pairs.
    void deltaE2000_data()
    {
        QTest::addColumn<Cvd::Lab>("x");
        QTest::addColumn<Cvd::Lab>("y");
        QTest::addColumn<double>("expected");
        QTest::newRow("1") << Cvd::Lab{50, 2.6772, -79.7751} << Cvd::Lab{50, 0, -82.7485} << 2.0425;
        QTest::newRow("7") << Cvd::Lab{50, 0, 0} << Cvd::Lab{50, -1, 2} << 2.3669;
        QTest::newRow("13: hue across 0") << Cvd::Lab{50, 2.49, -0.001} << Cvd::Lab{50, -2.49, 0.0011} << 7.2195;
        QTest::newRow("17") << Cvd::Lab{50, 2.5, 0} << Cvd::Lab{73, 25, -18} << 27.1492;
        QTest::newRow("22") << Cvd::Lab{50, 2.5, 0} << Cvd::Lab{50, 3.1736, 0.5854} << 1.0;
        QTest::newRow("25") << Cvd::Lab{60.2574, -34.0099, 36.2677} << Cvd::Lab{60.4626, -34.1751, 39.4387} << 1.2644;
        QTest::newRow("34") << Cvd::Lab{2.0776, 0.0795, -1.135} << Cvd::Lab{0.9033, -0.0636, -0.5514} << 0.9082;
    }
    void deltaE2000()
    {
        QFETCH(Cvd::Lab, x);
        QFETCH(Cvd::Lab, y);
        QFETCH(double, expected);
        QCOMPARE_LE(std::abs(Cvd::deltaE2000(x, y) - expected), 0.0001);
        QCOMPARE_LE(std::abs(Cvd::deltaE2000(y, x) - expected), 0.0001);
    }

    // Greys stay grey under every matrix (their rows sum to one), and each
    // deficiency really moves a saturated red or blue.
    void simulationKeepsGreys_data()
    {
        QTest::addColumn<Cvd::Deficiency>("deficiency");
        for (Cvd::Deficiency d : Cvd::kAllDeficiencies)
            QTest::newRow(qPrintable(Cvd::nameOf(d))) << d;
    }
    void simulationKeepsGreys()
    {
        QFETCH(Cvd::Deficiency, deficiency);
        for (const QColor grey : {QColor(Qt::white), QColor(Qt::black), QColor(128, 128, 128)})
            QCOMPARE_LE(Cvd::deltaE2000(Cvd::simulate(grey, deficiency), grey), 0.5);
        const QColor red(0xDC, 0x26, 0x26);
        const QColor blue(0x25, 0x63, 0xEB);
        if (deficiency != Cvd::Deficiency::none)
            QCOMPARE_GE(std::max(Cvd::deltaE2000(Cvd::simulate(red, deficiency), red),
                                 Cvd::deltaE2000(Cvd::simulate(blue, deficiency), blue)),
                        10.0);

        // The screenshot converter gives what the colour conversion gives.
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, red);
        image.setPixelColor(1, 0, QColor(0x25, 0x63, 0xEB));
        const QImage converted = Cvd::simulate(image, deficiency);
        for (int x = 0; x < 2; ++x) {
            const QColor want = Cvd::simulate(image.pixelColor(x, 0), deficiency);
            const QColor got = converted.pixelColor(x, 0);
            QCOMPARE_LE(std::abs(got.red() - want.red()), 1);
            QCOMPARE_LE(std::abs(got.green() - want.green()), 1);
            QCOMPARE_LE(std::abs(got.blue() - want.blue()), 1);
        }
    }

    void safePaletteStaysApart_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<Cvd::Deficiency>("deficiency");
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const KdsStatusColors &safe = KdsStatusColors::safe(b);
            for (Cvd::Deficiency d : Cvd::kAllDeficiencies)
                for (const auto &[x, y] : pairs()) {
                    const QString tag = QStringLiteral("%1/%2/%3-%4")
                                            .arg(b == Brightness::Dark ? "dark" : "light", Cvd::nameOf(d),
                                                 QLatin1String(x.name), QLatin1String(y.name));
                    QTest::newRow(qPrintable(tag)) << safe.*x.member << safe.*y.member << d;
                }
        }
    }
    void safePaletteStaysApart()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(Cvd::Deficiency, deficiency);
        const QColor a = Cvd::simulate(first, deficiency);
        const QColor b = Cvd::simulate(second, deficiency);
        const double apart = Cvd::deltaE2000(a, b);
        QVERIFY2(apart >= kMinApart, qPrintable(QStringLiteral("%1 and %2 look like %3 and %4: ΔE00 %5 < %6")
                                                     .arg(hex(first), hex(second), hex(a), hex(b))
                                                     .arg(apart, 0, 'f', 1)
                                                     .arg(kMinApart)));
    }

    void safePaletteCarriesWhiteText_data()
    {
        QTest::addColumn<QColor>("color");
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const KdsStatusColors &safe = KdsStatusColors::safe(b);
            const QMetaObject &meta = KdsStatusColors::staticMetaObject;
            for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
                const QMetaProperty p = meta.property(i);
                if (p.metaType() != QMetaType::fromType<QColor>())
                    continue;
                const QString tag = QStringLiteral("%1/%2").arg(b == Brightness::Dark ? "dark" : "light", p.name());
                QTest::newRow(qPrintable(tag)) << p.readOnGadget(&safe).value<QColor>();
            }
        }
    }
    void safePaletteCarriesWhiteText()
    {
        QFETCH(QColor, color);
        QCOMPARE_GE(Cvd::contrastRatio(color, Qt::white), kMinWhiteContrast);
    }

    // With the option off the board keeps its colours; the log shows which
    // of its pairs run together under which deficiency, the reason for the
    // safe palette.
    void standardPaletteIsTheBoards()
    {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const KdsStatusColors &c = KdsStatusColors::standard(b);
            QVERIFY(!c.colorBlindSafe);
            QCOMPARE(c.waiting.rgba(), kdsStatusPalette(KitchenItemStatus::pending).accent);
            QCOMPARE(c.cooking.rgba(), kdsStatusPalette(KitchenItemStatus::cooking).accent);
            QCOMPARE(c.ready.rgba(), kdsStatusPalette(KitchenItemStatus::ready).accent);
            QCOMPARE(c.normal.rgba(), kdsBandBlue);
            QCOMPARE(c.warning.rgba(), kdsBandAmber);
            QCOMPARE(c.late.rgba(), kdsBandRed);
            QCOMPARE(c.done.rgba(), kdsBandGreen);
            QCOMPARE(c.stop.rgba(), kdsStopPhase.bandColor);
        }
        int close = 0;
        const KdsStatusColors &standard = KdsStatusColors::standard(Brightness::Light);
        for (Cvd::Deficiency d : Cvd::kAllDeficiencies)
            for (const auto &[x, y] : pairs()) {
                const double apart = Cvd::deltaE2000(Cvd::simulate(standard.*x.member, d),
                                                     Cvd::simulate(standard.*y.member, d));
                if (apart < kMinApart) {
                    ++close;
                    qInfo("standard palette, %s: %s and %s only ΔE00 %.1f apart", qPrintable(Cvd::nameOf(d)), x.name,
                          y.name, apart);
                }
            }
        // The measure itself must see what the safe palette is for.
        QCOMPARE_GT(close, 0);
    }

    // The theme hands out the palette in force.
    void themeSwapsThePalette()
    {
        AppColorsScope scope;
        scope.setDark(false);
        QCOMPARE(scope.statusColors(), KdsStatusColors::standard(Brightness::Light));
        QSignalSpy changed(&scope, &AppColorsScope::statusColorsChanged);
        scope.setColorBlindSafe(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scope.statusColors(), KdsStatusColors::safe(Brightness::Light));
        scope.setColorBlindSafe(true);
        QCOMPARE(changed.count(), 1);
        scope.setDark(true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(scope.statusColors(), KdsStatusColors::safe(Brightness::Dark));
        QCOMPARE(scope.statusColors().ofStatus(QStringLiteral("ready")), KdsStatusColors::safe(Brightness::Dark).ready);
        QCOMPARE(scope.statusColors().ofBand(QStringLiteral("late")), KdsStatusColors::safe(Brightness::Dark).late);
        QCOMPARE(scope.statusColors().ofBand(QStringLiteral("unknown")), KdsStatusColors::safe(Brightness::Dark).normal);
    }
};

QTEST_MAIN(TstThemeCvd)
#include "tst_theme_cvd.moc"
