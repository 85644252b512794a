/*
 * Checks the pure models behind the sparkline and usage bar. SparklineModel turns a series and its
 * threshold bands into a padded vertical scale and a list of hard-edged gradient stops.
 * UsageRowModel::barWidth turns a fraction into a bar length on a track. Each case gives its
 * inputs and the exact numbers the models must produce.
 */
#include "ui/panel/model/SparklineModel.h"
#include "ui/panel/model/UsageRowModel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr PaletteColor base = PaletteColor::moonlight;
constexpr PaletteColor glow = PaletteColor::glow;
constexpr PaletteColor alert = PaletteColor::alert;

// Prints every stop as "(colour, location)" so a failed comparison shows the whole gradient, not
// just the stop that differed.
std::string describe(const std::vector<GradientStop>& stops) {
    QString out;
    for (const GradientStop& s : stops)
        out += QStringLiteral("(%1, %2) ").arg(paletteColorName(s.color)).arg(s.location);
    return out.toStdString();
}

// The size check is an ASSERT so the index loop below never reads past the shorter list.
void expectStops(const std::vector<GradientStop>& got, const std::vector<GradientStop>& want) {
    ASSERT_EQ(got.size(), want.size()) << describe(got);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].color, want[i].color) << "stop " << i << ": " << describe(got);
        EXPECT_NEAR(got[i].location, want[i].location, 1e-9) << "stop " << i;
    }
}

} // namespace

TEST(SparklineModel, ScaleAndLineColoursFollowTheThresholdsInsideTheScale) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<ThresholdBand> thresholds;
        double floor, top;
        std::vector<GradientStop> stops;
    };
    // Location 0 is the top of the scale: a threshold at 85 on a 31.75..103.25 scale sits (103.25
    // - 85) / 71.5 of the way down.
    const double u85 = (103.25 - 85) / 71.5; // about 0.255
    const std::vector<Case> cases = {
        {"rising 40 to 95 over the CPU mark",
         {40, 55, 70, 85, 95},
         {{85, glow}},
         31.75,
         103.25,
         {{glow, 0}, {glow, u85}, {base, u85}, {base, 1}}},
        {"flat line above a threshold below the floor",
         {90, 90, 90, 90, 90},
         {{85, glow}},
         89,
         91,
         {{base, 0}, {base, 1}}},
        {"a threshold above the top is dropped",
         {50, 100},
         {{110, alert}, {95, glow}},
         42.5,
         107.5,
         {{glow, 0}, {glow, 12.5 / 65}, {base, 12.5 / 65}, {base, 1}}},
        {"thresholds exactly on the floor and the top are dropped",
         {50, 51, 52},
         {{49, glow}, {53, alert}},
         49,
         53,
         {{base, 0}, {base, 1}}},
        {"two thresholds, given lowest first",
         {60, 120},
         {{95, glow}, {110, alert}},
         51,
         129,
         {{alert, 0},
          {alert, 19.0 / 78},
          {glow, 19.0 / 78},
          {glow, 34.0 / 78},
          {base, 34.0 / 78},
          {base, 1}}},
        {"no values",
         {},
         {{0.5, glow}},
         -1,
         2,
         {{glow, 0}, {glow, 1.5 / 3}, {base, 1.5 / 3}, {base, 1}}},
        {"no thresholds", {10, 20}, {}, 8.5, 21.5, {{base, 0}, {base, 1}}},
        {"a value that is not a number takes no part",
         {50, NAN, 52},
         {},
         49,
         53,
         {{base, 0}, {base, 1}}},
    };
    // The expected scales pad the values' span by 15% or by 1, whichever is larger: 40..95 spans
    // 55, so 8.25 each side gives 31.75..103.25, while 50..52 gets 1 and becomes 49..53. Above a
    // threshold the line takes its colour, and two stops at the same location make a hard edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SparklineModel m{c.values, base, c.thresholds};
        const SparklineModel::Scale s = m.scale();
        EXPECT_NEAR(s.floor, c.floor, 1e-9);
        EXPECT_NEAR(s.top, c.top, 1e-9);
        expectStops(m.gradient(), c.stops);
    }
    EXPECT_NEAR(u85, 0.255, 0.001);
}

// Here the floor and top are passed in directly; a reversed, zero-height or NaN range, or a NaN
// threshold, leaves only the base colour.
TEST(SparklineModel, AnEmptyOrReversedRangeIsOneColour) {
    const SparklineModel m{{}, base, {{5, glow}}};
    expectStops(m.gradient(10, 0), {{base, 0}, {base, 1}});
    expectStops(m.gradient(3, 3), {{base, 0}, {base, 1}});
    expectStops(m.gradient(NAN, 10), {{base, 0}, {base, 1}});
    const SparklineModel odd{{}, base, {{NAN, glow}}};
    expectStops(odd.gradient(0, 10), {{base, 0}, {base, 1}});
}

// The expected widths keep the bar between 3 and the track: 0.5 of 200 is 100, anything at or
// above 1 (even infinity) is 200, and zero, negative or NaN gives 3. The 3-wide minimum wins even
// on a track only 2 wide.
TEST(UsageRowModel, BarIsAShareOfTheTrackNeverOverflowingNorVanishing) {
    struct Case {
        double track, fraction, width;
    };
    for (const Case& c : std::vector<Case>{{200, 0, 3},
                                           {200, 0.5, 100},
                                           {200, 1, 200},
                                           {200, 1.7, 200},
                                           {200, -0.4, 3},
                                           {200, NAN, 3},
                                           {200, INFINITY, 200},
                                           {2, 0.5, 3}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_DOUBLE_EQ(UsageRowModel::barWidth(c.track, c.fraction), c.width);
    }
}
