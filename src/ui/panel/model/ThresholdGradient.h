#pragma once
// The colours of a chart line that changes colour where it crosses a warning level: a vertical
// gradient over the chart's value range whose colour changes with a hard edge at each level
// inside the range. Above a level the line takes that level's colour, between two levels the
// lower one's, below the lowest one the base colour. A level on or outside the range's edge
// colours nothing.

#include "ui/panel/model/PaletteColor.h"

#include <vector>

struct GradientStop {
    PaletteColor color;
    double location; // 0 at the top of the value range, 1 at its bottom

    bool operator==(const GradientStop&) const = default;
};

struct ThresholdBand {
    double value;       // in the chart's unit
    PaletteColor color; // the line's colour above `value`

    bool operator==(const ThresholdBand&) const = default;
};

namespace ThresholdGradient {

// Stops from top to bottom for the value range `low` (bottom) to `high` (top). Two stops share
// the location of each level: the colour above it, then the colour below it. A range without
// a level inside (or an empty range) gives the base colour at 0 and at 1.
std::vector<GradientStop> stops(std::vector<ThresholdBand> bands, PaletteColor base, double low,
                                double high);

} // namespace ThresholdGradient
