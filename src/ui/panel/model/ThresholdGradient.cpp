#include "ui/panel/model/ThresholdGradient.h"

#include <algorithm>

namespace ThresholdGradient {

std::vector<GradientStop> stops(std::vector<ThresholdBand> bands, PaletteColor base, double low,
                                double high) {
    // Strictly inside: a level on the edge would put a hard edge where nothing is drawn. The
    // comparison also drops a level that is not a number.
    std::erase_if(bands,
                  [&](const ThresholdBand& b) { return !(b.value > low && b.value < high); });
    if (!(high - low > 0) || bands.empty()) return {{base, 0}, {base, 1}};
    std::stable_sort(
        bands.begin(), bands.end(),
        [](const ThresholdBand& a, const ThresholdBand& b) { return a.value > b.value; });

    std::vector<GradientStop> out;
    out.reserve(bands.size() * 2 + 2);
    out.push_back({bands.front().color, 0});
    for (size_t k = 0; k < bands.size(); ++k) {
        const double at = std::clamp((high - bands[k].value) / (high - low), 0.0, 1.0);
        out.push_back({bands[k].color, at});
        out.push_back({k + 1 < bands.size() ? bands[k + 1].color : base, at});
    }
    out.push_back({base, 1});
    return out;
}

} // namespace ThresholdGradient
