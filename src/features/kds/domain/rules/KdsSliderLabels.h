#pragma once

#include <QString>

// Labels under the appearance sliders.

// A scale this close to 1.0 means "pick the scale from the window size".
bool kdsIsAutoScale(double scale);

// The value as a whole percentage: 1.25 gives "125%".
QString kdsPercentLabel(double value);

// "Auto" in the current language for the automatic scale, else the percentage.
QString kdsScaleLabel(double scale);
