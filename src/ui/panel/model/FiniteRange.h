#pragma once
// The lowest and highest of a series' finite values, the scale of a chart drawn from it; 0 to
// 1 when the series holds none (a gap in readings is NaN and takes no part).

#include <algorithm>
#include <cmath>
#include <vector>

struct FiniteRange {
    double lo = 0;
    double hi = 1;

    static FiniteRange of(const std::vector<double>& values) {
        FiniteRange r;
        bool any = false;
        for (double v : values) {
            if (!std::isfinite(v)) continue;
            r.lo = any ? std::min(r.lo, v) : v;
            r.hi = any ? std::max(r.hi, v) : v;
            any = true;
        }
        return r;
    }
};
