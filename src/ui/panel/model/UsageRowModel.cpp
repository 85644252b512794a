#include "ui/panel/model/UsageRowModel.h"

#include <algorithm>
#include <cmath>

double UsageRowModel::barWidth(double track, double fraction) {
    constexpr double kSliver = 3;
    // A share that is not a number shows as nothing, i.e. the sliver.
    const double share =
        std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : (fraction > 0 ? 1.0 : 0.0);
    return std::max(track * share, kSliver);
}
