/*
 * Derives a chart's vertical range from its finite values, with a margin on each side, and the
 * threshold colour stops over that range.
 */
#include "ui/panel/SparklineModel.h"

#include <algorithm>
#include <cmath>

SparklineModel::Scale SparklineModel::scale() const {
    double lo = 0, hi = 1;
    bool any = false;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // The margin is 15% of the range but never below 1. Values 0..20 give -3..23, a single value
    // of 5 gives 4..6, and no finite values give -1..2.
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
