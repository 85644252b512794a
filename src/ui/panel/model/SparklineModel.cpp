/*
 * Derives the sparkline's vertical scale from its values and colours the line over that scale
 * through the threshold gradient.
 */
#include "ui/panel/model/SparklineModel.h"

#include "ui/panel/model/FiniteRange.h"

#include <algorithm>
#include <cmath>

SparklineModel::Scale SparklineModel::scale() const {
    const auto [lo, hi] = FiniteRange::of(values);
    // Example: values 40 to 60 give a margin of 3, so a scale of 37 to 63.
    const double margin = std::max(0.15 * (hi - lo), 1.0);
    return {lo - margin, hi + margin};
}

std::vector<GradientStop> SparklineModel::gradient() const {
    const Scale s = scale();
    return gradient(s.floor, s.top);
}

std::vector<GradientStop> SparklineModel::gradient(double low, double high) const {
    return ThresholdGradient::stops(thresholds, color, low, high);
}
