#pragma once
// The small chart of a vital's recent values in a cell of the vitals strip: a smoothed line
// over a soft fill, no axes, the line changing colour above each threshold.

#include "ui/panel/model/ThresholdGradient.h"

#include <vector>

struct SparklineModel {
    struct Scale {
        double floor; // the bottom of the vertical scale
        double top;
        bool operator==(const Scale&) const = default;
    };

    std::vector<double> values; // oldest first; the position in the list is the x coordinate
    PaletteColor color = PaletteColor::moonlight;
    std::vector<ThresholdBand> thresholds; // any order

    bool operator==(const SparklineModel&) const = default;

    // From the smallest value less a margin to the largest plus the margin: 0.15 of the
    // values' spread, at least 1. Without values, -1 to 2. Values that are not numbers take no
    // part.
    Scale scale() const;
    // The line's colours over the whole vertical scale.
    std::vector<GradientStop> gradient() const;
    std::vector<GradientStop> gradient(double low, double high) const;
};
