#pragma once

#include "features/kds/domain/entities/OrderEntity.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

// Layout numbers of the kitchen board, in logical pixels before scaling.

// w × fraction, held between the bounds.
double clampVw(double width, double fraction, double lower, double upper);

// Bottom bar height for a screen height: 8.5 % held between 56 and 96.
double clampVh(double height);

// How many columns of at least minColumnWidth fit, gaps included; at least 1.
int autoFillColumns(double availableWidth, double gap, double minColumnWidth);

// Estimated card height of a ticket at the given display scale: every line
// counts, also those the card hides, plus room for the cancellation box.
double kdsTicketHeightEstimate(const OrderEntity &order, double scale = 1.0);

// Deals the items into columns, each to the column with the smallest running
// height (the leftmost on a tie), measured by the estimate only so that the
// layout does not jump while cards are still being measured. Order within a
// column follows the input order.
template <typename T, typename Estimate>
QList<QList<T>> balanceColumns(const QList<T> &items, int columns, Estimate estimate)
{
    const int count = std::max(columns, 1);
    QList<QList<T>> result(count);
    QList<double> heights(count, 0.0);
    for (const T &item : items) {
        int target = 0;
        for (int i = 1; i < count; ++i) {
            if (heights[i] < heights[target])
                target = i;
        }
        result[target].append(item);
        heights[target] += static_cast<double>(estimate(item));
    }
    return result;
}
