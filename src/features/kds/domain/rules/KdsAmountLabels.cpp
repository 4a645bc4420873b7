/*
 * Formats amounts for the kitchen screens: formatKdsAmount makes the number, and the other public
 * functions add a unit, leave the text empty or keep large whole numbers free of decimals.
 */
#include "features/kds/domain/rules/KdsAmountLabels.h"

#include <cmath>

namespace {

const QString kKg = QStringLiteral("kg");

// "-0" is what a tiny negative rounds to; a cook should never see it.
QString withoutNegativeZero(QString text)
{
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString threeDecimalsTrimmed(double amount)
{
    // QString::number always uses the C locale, so the separator is ".".
    QString text = QString::number(amount, 'f', 3);
    // Trimming is limited to texts with a point, so zeros before it survive: "1.250" becomes
    // "1.25", and "100.000" becomes "100".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return withoutNegativeZero(text);
}

bool isWhole(double amount)
{
    return std::isfinite(amount) && amount == std::trunc(amount);
}

} // namespace

QString formatKdsAmount(double amount)
{
    // The bound keeps the cast within qint64, and the integer route also drops the sign of -0.0.
    // NaN and infinity fail isWhole and never reach the cast.
    if (isWhole(amount) && std::fabs(amount) < 1e9)
        return QString::number(static_cast<qint64>(amount));
    return threeDecimalsTrimmed(amount);
}

QString kdsQuantityPrefix(const QString &unit, double amount)
{
    if (unit == kKg)
        return formatKdsAmount(amount) + QStringLiteral(" kg");
    return formatKdsAmount(amount) + QStringLiteral("×");
}

QString kdsQuantitySquare(const QString &unit, double amount)
{
    if (unit == kKg)
        return formatKdsAmount(amount) + QStringLiteral(" kg");
    // Tested after the weight case, so one kilogram still shows "1 kg".
    if (amount == 1.0)
        return {};
    return formatKdsAmount(amount);
}

QString kdsAmountLabel(const QString &unit, double amount)
{
    return formatKdsAmount(amount) + (unit == kKg ? QStringLiteral(" kg") : QStringLiteral(" ta"));
}

QString kdsTechCardAmount(double amount)
{
    if (isWhole(amount))
        return withoutNegativeZero(QString::number(amount, 'f', 0));
    return formatKdsAmount(amount);
}
