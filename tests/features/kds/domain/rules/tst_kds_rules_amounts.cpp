// Amount texts: number formatting, quantity prefix and square, unit labels.
#include "features/kds/domain/rules/KdsAmountLabels.h"

#include <QLocale>
#include <QTest>

// QTest pairs a slot with the one of the same name ending in _data and runs it once per row;
// decimalPointIgnoresLocale has no table and runs once.
class TestKdsRulesAmounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatAmount_data();
    void formatAmount();
    void decimalPointIgnoresLocale();
    void quantityTexts_data();
    void quantityTexts();
    void techCardAmount_data();
    void techCardAmount();
};

void TestKdsRulesAmounts::formatAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("twelve") << 12.0 << "12";
    QTest::newRow("zero") << 0.0 << "0";
    // A double keeps the sign of zero, and plain formatting can print it as -0.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("tenth, not 0.100") << 0.1 << "0.1";
    QTest::newRow("two decimals") << 0.35 << "0.35";
    QTest::newRow("one decimal") << 1.5 << "1.5";
    QTest::newRow("three decimals") << 0.125 << "0.125";
    QTest::newRow("rounds to zero") << 0.0004 << "0";
    // Rounding to three decimals turns this into a zero that still has its minus, so the sign has
    // to be judged on the rounded value.
    QTest::newRow("tiny negative is not -0") << -0.0004 << "0";
    QTest::newRow("rounds to whole") << 2.0004 << "2";
    QTest::newRow("rounds up a thousandth") << 0.1236 << "0.124";
    // Trimming zeros must stop at the decimal point: 100.000 becomes 100, not 1.
    QTest::newRow("whole ending in zeros keeps them") << 100.0004 << "100";
    QTest::newRow("below a thousand million") << 999999999.0 << "999999999";
    QTest::newRow("thousand million, no grouping") << 1e9 << "1000000000";
    QTest::newRow("negative whole") << -2.0 << "-2";
    QTest::newRow("negative fraction") << -1.25 << "-1.25";
}

void TestKdsRulesAmounts::formatAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(formatKdsAmount(amount), text);
}

void TestKdsRulesAmounts::decimalPointIgnoresLocale()
{
    const QLocale before;
    // Russian writes a decimal comma, so a format that used the default locale would give 0,35
    // here.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString weighed = formatKdsAmount(0.35);
    const QString large = formatKdsAmount(1e9 + 0.5);
    // Restored before the comparisons because a failed QCOMPARE returns at once, which would leave
    // the Russian default in place for later tests.
    QLocale::setDefault(before);
    QCOMPARE(weighed, QStringLiteral("0.35"));
    QCOMPARE(large, QStringLiteral("1000000000.5"));
}

void TestKdsRulesAmounts::quantityTexts_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("square");
    QTest::addColumn<QString>("label");
    QTest::newRow("weighed") << "kg" << 0.35 << "0.35 kg" << "0.35 kg" << "0.35 kg";
    QTest::newRow("weighed whole kilo") << "kg" << 1.0 << "1 kg" << "1 kg" << "1 kg";
    // The square stays empty for exactly one portion, while the prefix and the label still carry
    // the 1. Half a portion does show in the square.
    QTest::newRow("single portion") << "pcs" << 1.0 << "1×" << "" << "1 ta";
    QTest::newRow("two portions") << "pcs" << 2.0 << "2×" << "2" << "2 ta";
    QTest::newRow("half portion") << "pcs" << 0.5 << "0.5×" << "0.5" << "0.5 ta";
    QTest::newRow("unknown unit counts") << "box" << 3.0 << "3×" << "3" << "3 ta";
    // The match with kg is case-sensitive, so KG is counted in portions just like the box above.
    QTest::newRow("unit word is exact") << "KG" << 2.0 << "2×" << "2" << "2 ta";
}

void TestKdsRulesAmounts::quantityTexts()
{
    QFETCH(QString, unit);
    QFETCH(double, amount);
    QFETCH(QString, prefix);
    QFETCH(QString, square);
    QFETCH(QString, label);
    QCOMPARE(kdsQuantityPrefix(unit, amount), prefix);
    QCOMPARE(kdsQuantitySquare(unit, amount), square);
    QCOMPARE(kdsAmountLabel(unit, amount), label);
}

void TestKdsRulesAmounts::techCardAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("small whole") << 250.0 << "250";
    QTest::newRow("large whole has no decimals") << 5e9 << "5000000000";
    // 1e20 is beyond a 64-bit integer, so the digits cannot come from a cast to one. The value is
    // exact as a double, which makes the whole text predictable.
    QTest::newRow("huge whole") << 1e20 << "100000000000000000000";
    QTest::newRow("fraction") << 0.125 << "0.125";
    QTest::newRow("fraction trimmed") << 0.1 << "0.1";
    QTest::newRow("negative zero") << -0.0 << "0";
}

void TestKdsRulesAmounts::techCardAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(kdsTechCardAmount(amount), text);
}

QTEST_GUILESS_MAIN(TestKdsRulesAmounts)
#include "tst_kds_rules_amounts.moc"
