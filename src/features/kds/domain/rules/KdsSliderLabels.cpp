/*
 * Turns slider values into label text, with one tolerance test deciding between the automatic
 * label and a percentage.
 */
#include "features/kds/domain/rules/KdsSliderLabels.h"

#include "core/l10n/AppLocalizations.h"

#include <cmath>

bool kdsIsAutoScale(double scale)
{
    return std::fabs(scale - 1.0) < 0.001;
}

QString kdsPercentLabel(double value)
{
    // NaN and infinity read as 0%, since llround has no defined result for them.
    const double percent = std::isfinite(value) ? value * 100 : 0.0;
    return QString::number(std::llround(percent)) + QLatin1Char('%');
}

QString kdsScaleLabel(double scale)
{
    return kdsIsAutoScale(scale) ? AppLocalizations::tr(QStringLiteral("set_auto")) : kdsPercentLabel(scale);
}
