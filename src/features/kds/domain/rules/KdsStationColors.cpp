#include "features/kds/domain/rules/KdsStationColors.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Every one of the six characters must be a digit: a plain number parser would
// also take signs, spaces or "0x" and give a colour nobody meant.
std::optional<quint32> opaqueFromSixHex(QStringView digits)
{
    if (digits.size() != 6)
        return std::nullopt;
    for (QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return 0xFF000000u | rgb;
}

} // namespace

std::optional<quint32> kdsPickerStationColor(const QString &color)
{
    if (color.isEmpty())
        return std::nullopt;
    QString rest = color;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    return opaqueFromSixHex(rest);
}

quint32 kdsPickerStationDotColor(const QString &color)
{
    return kdsPickerStationColor(color).value_or(kdsBrandGreen);
}

std::optional<quint32> kdsSettingsStationColor(const QString &color)
{
    if (color.size() != 7 || !color.startsWith(QLatin1Char('#')))
        return std::nullopt;
    return opaqueFromSixHex(QStringView(color).mid(1));
}
