#include "features/kds/domain/rules/KdsBoardMetrics.h"

double clampVw(double width, double fraction, double lower, double upper)
{
    // Not std::clamp: bounds given the wrong way round must not be undefined.
    return std::min(std::max(width * fraction, lower), upper);
}

double clampVh(double height)
{
    return std::clamp(height * 0.085, 56.0, 96.0);
}

int autoFillColumns(double availableWidth, double gap, double minColumnWidth)
{
    if (!std::isfinite(availableWidth) || availableWidth <= 0 || !(minColumnWidth > 0))
        return 1;
    const double step = minColumnWidth + gap;
    if (!(step > 0))
        return 1;
    const double columns = std::floor((availableWidth + gap) / step);
    // A pathological minimum width must not overflow the int.
    if (!(columns >= 1))
        return 1;
    return static_cast<int>(std::min(columns, 10000.0));
}

double kdsTicketHeightEstimate(const OrderEntity &order, double scale)
{
    double height = 35.0 * static_cast<double>(order.items.size()) + 53.0;
    if (!order.liveCancellations().isEmpty())
        height += 114.0;
    return height * scale;
}
