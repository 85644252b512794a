/*
 * Checks the model behind a metric's history sheet: the value and time domains, which threshold
 * marks are shown, the legend, the line gradient, the axis ticks, sample selection, the process
 * lists and the formatted texts. Values are 15 seconds apart, with the newest at minute 0, so 120
 * values span −29.75 to 0. Domains are padded by 20% of the value range, at least 1 either side,
 * then clamped at 0 for loads and sizes and at 100 for percentages. The helpers build a CPU sheet
 * in a chosen format, evenly spaced values, and process snapshots.
 */
#include "ui/panel/model/VitalHistorySheetModel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Sheet = VitalHistorySheetModel;

Sheet sheet(std::vector<double> values, Sheet::Format format = Sheet::Format::percent) {
    Sheet s;
    s.title = "CPU";
    s.icon = "cpu";
    s.values = std::move(values);
    s.format = format;
    return s;
}

// Returns n values from `from` to `to` inclusive. For n = 1 it yields just `from`, which avoids
// dividing by n − 1 = 0.
std::vector<double> ramp(size_t n, double from, double to) {
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(n == 1 ? from : from + (to - from) * double(i) / double(n - 1));
    return out;
}

TopSample sample(std::vector<QString> n, std::vector<qint64> c,
                 std::optional<std::vector<double>> w = std::nullopt) {
    return TopSample{std::move(n), std::move(c), std::move(w)};
}

ProcessRow row(const QString& title) {
    ProcessRow r;
    r.title = title;
    return r;
}

} // namespace

TEST(VitalHistorySheetModel, DomainsMarksAndLineColoursOfTheWorkedExamples) {
    {
        SCOPED_TRACE("120 CPU values at 90, mark 85");
        Sheet s = sheet(std::vector<double>(120, 90));
        s.marks = {{85, Reading::notice, "flat out (85% for 15 min)"}};
        // A flat series at 90 takes the minimum padding of 1, giving 89 to 91.
        EXPECT_EQ(s.valueDomain(), (Sheet::Range{89, 91}));
        // The 85 mark lies within reach of the data, so it is kept even though it falls below the
        // domain.
        EXPECT_EQ(s.shownMarks(90, 90).size(), 1u); // 85 ≤ 91, drawn below the domain
        // A mark below the domain leaves the whole line in moonlight.
        EXPECT_EQ(s.gradient(89, 91), (std::vector<GradientStop>{{PaletteColor::moonlight, 0},
                                                                 {PaletteColor::moonlight, 1}}));
        ASSERT_EQ(s.legend().size(), 1u);
        // The legend joins the label and the formatted value with a middle dot, and a notice mark
        // is coloured glow.
        EXPECT_EQ(s.legend()[0].text, "flat out (85% for 15 min) · 85%");
        EXPECT_EQ(s.legend()[0].color, PaletteColor::glow);
    }
    {
        SCOPED_TRACE("temperatures 60 to 100, marks 95 and 110");
        Sheet s = sheet(ramp(40, 60, 100), Sheet::Format::degrees);
        s.marks = {{95, Reading::notice, "warm"}, {110, Reading::harm, "too hot"}};
        // A mark is shown up to the top value plus 0.6 of the value range plus 1: 100 + 24 + 1 =
        // 125, so both marks are kept.
        EXPECT_EQ(s.shownMarks(60, 100).size(), 2u); // limit 125
        const Sheet::Range d = s.valueDomain();
        EXPECT_DOUBLE_EQ(d.low, 52);
        // The bottom is padded by 20% of 40 to 52, and the top rises past the padded 108 to the
        // 110 mark.
        EXPECT_DOUBLE_EQ(d.high, 110);
        // Gradient locations run down from the top of the domain, so the 95 mark sits 15 / 58 ≈
        // 0.259 down. Its two stops at the same place make a hard edge, with glow above it and
        // moonlight below.
        const double u = (110.0 - 95) / 58;
        const auto stops = s.gradient(d.low, d.high);
        ASSERT_EQ(stops.size(), 4u);
        EXPECT_EQ(stops[0], (GradientStop{PaletteColor::glow, 0}));
        EXPECT_EQ(stops[1].color, PaletteColor::glow);
        EXPECT_NEAR(stops[1].location, u, 1e-12);
        EXPECT_EQ(stops[2].color, PaletteColor::moonlight);
        EXPECT_NEAR(stops[2].location, u, 1e-12);
        EXPECT_EQ(stops[3], (GradientStop{PaletteColor::moonlight, 1}));
        EXPECT_EQ(s.legend()[0].text, "warm · 95°");
        EXPECT_EQ(s.legend()[1].text, "too hot · 110°");
        EXPECT_EQ(s.legend()[1].color, PaletteColor::alert);
    }
    {
        SCOPED_TRACE("memory 10 to 12 GB of 16");
        Sheet s = sheet(ramp(30, 10, 12), Sheet::Format::gigabytes);
        s.marks = {{16, Reading::harm, "all its memory"}};
        // Memory from 10 to 12 pads by the minimum of 1, giving 9 to 13. The 16 GB mark is past
        // the limit and off the chart, yet the legend still lists it.
        EXPECT_TRUE(s.shownMarks(10, 12).empty()); // limit 14.2
        EXPECT_EQ(s.valueDomain(), (Sheet::Range{9, 13}));
        // Sizes are written with one decimal.
        EXPECT_EQ(s.legend()[0].text, "all its memory · 16.0 GB");
    }
    {
        SCOPED_TRACE("a mark exactly at the limit is shown and raises the top");
        Sheet s = sheet({10, 20}); // limit 20 + 6 + 1 = 27
        s.marks = {{27, Reading::notice, "x"}, {27.01, Reading::harm, "y"}};
        // 27.01 is just past the limit and dropped, while 27 is kept and lifts the top to 27.
        ASSERT_EQ(s.shownMarks(10, 20).size(), 1u);
        EXPECT_DOUBLE_EQ(s.valueDomain().high, 27);
    }
    {
        SCOPED_TRACE("a load or a size never runs below zero; a temperature may");
        // A zero series pads to −1 to 1. Loads and sizes are then clamped to 0 at the bottom,
        // while degrees keep −1.
        EXPECT_EQ(sheet({0, 0, 0}).valueDomain(), (Sheet::Range{0, 1}));
        EXPECT_EQ(sheet({0, 0, 0}, Sheet::Format::gigabytes).valueDomain(), (Sheet::Range{0, 1}));
        EXPECT_EQ(sheet({0, 0, 0}, Sheet::Format::degrees).valueDomain(), (Sheet::Range{-1, 1}));
        EXPECT_EQ(sheet({3, 5}).valueDomain(), (Sheet::Range{2, 6})); // far from 0: untouched
    }
}

TEST(VitalHistorySheetModel, TheMemoryAxisNeverLabelsASizeBelowZero) {
    // Little memory in use (a small machine, or a fresh start): the padding reaches under 0.
    for (const std::vector<double>& values :
         {std::vector<double>{0.4, 0.6, 0.5}, ramp(120, 0.1, 1.8), std::vector<double>{0},
          std::vector<double>{}}) {
        // Small sizes padded by at least 1 would reach below zero. The domain's low end and the
        // first tick must stay at 0 or above, with an unsigned label, for a single zero and an
        // empty history too.
        const Sheet s = sheet(values, Sheet::Format::gigabytes);
        const auto ticks = s.valueTicks();
        ASSERT_FALSE(ticks.empty());
        EXPECT_GE(ticks.front(), 0) << s.formatted(ticks.front()).toStdString();
        EXPECT_FALSE(s.formatted(ticks.front()).startsWith(u'-'));
        EXPECT_GE(s.valueDomain().low, 0);
    }
}

TEST(VitalHistorySheetModel, APercentageAxisNeverReadsAboveAHundred) {
    // A busy machine: the padding would run the axis past all of the machine.
    struct Case {
        const char* what;
        std::vector<double> values;
        Sheet::Format format;
        Sheet::Range domain;
    };
    // Percentages are capped at 100 after padding: 99 to 100 pads to 98 to 101 and is cut to 98 to
    // 100, and 0 to 100 pads by 20 and is cut back to 0 to 100. Degrees and sizes keep the 101. A
    // range of 60 to 80 pads by 4 to 56 to 84.
    const Case cases[] = {
        {"load at 99 to 100 %", {99, 100, 99.5, 100}, Sheet::Format::percent, {98, 100}},
        {"flat out at 100 %", {100, 100}, Sheet::Format::percent, {99, 100}},
        {"from idle to flat out", ramp(20, 0, 100), Sheet::Format::percent, {0, 100}},
        {"well under 100: padded as before", {60, 80}, Sheet::Format::percent, {56, 84}},
        {"a temperature keeps its padding", {99, 100}, Sheet::Format::degrees, {98, 101}},
        {"a size keeps its padding", {99, 100}, Sheet::Format::gigabytes, {98, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheet s = sheet(c.values, c.format);
        EXPECT_EQ(s.valueDomain(), c.domain);
        const auto ticks = s.valueTicks();
        ASSERT_FALSE(ticks.empty());
        if (c.format == Sheet::Format::percent) {
            EXPECT_LE(ticks.back(), 100) << s.formatted(ticks.back()).toStdString();
        }
    }
}

TEST(VitalHistorySheetModel, AnEmptyHistoryDrawsTheDefaultRangesAndReadsTheLiveValueOrZero) {
    Sheet s = sheet({});
    EXPECT_TRUE(s.points().empty());
    // With no values at all, the domain defaults to 0 to 2 and the time axis to the last half
    // hour.
    EXPECT_EQ(s.valueDomain(), (Sheet::Range{0, 2}));
    EXPECT_EQ(s.timeDomain(), (Sheet::Range{-30, 0}));
    EXPECT_FALSE(s.selectedIndex(-3.0));
    EXPECT_EQ(s.shown(-3.0).reading, "0%");
    EXPECT_EQ(s.shown(std::nullopt).age, "now");
    s.liveValue = 37.4;
    // liveValue replaces the 0% reading and is rounded: 37.4 gives 37%.
    EXPECT_EQ(s.shown(std::nullopt).reading, "37%");
    s.marks = {{2.5, Reading::notice, "m"}};
    // A kept mark still moves the top of an empty chart from 2 to 2.5.
    EXPECT_DOUBLE_EQ(s.valueDomain().high, 2.5); // a shown mark still raises the top
}

TEST(VitalHistorySheetModel, PointsSelectionAndAgeSnapToSamples) {
    Sheet s = sheet(ramp(120, 0, 119));
    const auto points = s.points();
    ASSERT_EQ(points.size(), 120u);
    // The oldest of 120 samples is 119 × 0.25 = 29.75 minutes back.
    EXPECT_DOUBLE_EQ(points.front().minutes, -29.75);
    EXPECT_DOUBLE_EQ(points.back().minutes, 0);
    EXPECT_EQ(s.timeDomain(), (Sheet::Range{-29.75, 0}));

    struct Case {
        std::optional<double> selected;
        std::optional<size_t> index;
        QString age;
        QString reading;
    };
    // A selection snaps to the nearest sample. −2.1 is 8.4 steps back, which rounds to 8 and gives
    // index 111. −0.125 falls at 118.5 counted from the oldest and rounds up to 119. Anything past
    // either end is clamped to 0 or 119. NaN and −∞ select nothing and show the newest reading.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, std::nullopt, "now", "119%"},
             {-2.1, 111, "2m ago", "111%"},
             {0, 119, "now", "119%"},
             {-0.25, 118, "15s ago", "118%"},
             {-0.125, 119, "now", "119%"}, // half a step rounds away from zero, to the newest
             {-2.5, 109, "2m 30s ago", "109%"},
             {-40, 0, "29m 45s ago", "0%"},
             {3, 119, "now", "119%"},
             {NAN, std::nullopt, "now", "119%"},
             {-INFINITY, std::nullopt, "now", "119%"},
         }) {
        SCOPED_TRACE(c.selected ? *c.selected : 999);
        EXPECT_EQ(s.selectedIndex(c.selected), c.index);
        const Sheet::Shown shown = s.shown(c.selected);
        EXPECT_EQ(shown.age, c.age);
        EXPECT_EQ(shown.reading, c.reading);
    }
    // A live value is shown until a sample is selected.
    s.liveValue = 55;
    // liveValue is shown only while nothing is selected; a selected sample shows its own value.
    EXPECT_EQ(s.shown(std::nullopt).reading, "55%");
    EXPECT_EQ(s.shown(-1.0).reading, "115%");
}

TEST(VitalHistorySheetModel, ProcessHistoryIsAlignedAtTheNewestEnd) {
    Sheet s = sheet(std::vector<double>(120, 10));
    // 100 snapshots against 120 values leave indices 0 to 19 without one, so index 20 takes the
    // oldest snapshot and 119 the newest.
    EXPECT_FALSE(s.sampleAt(119)); // no process history at all
    s.topHistory = std::vector<TopSample>{};
    // An empty process history behaves the same as having none.
    EXPECT_FALSE(s.sampleAt(119));
    std::vector<TopSample> history;
    for (int i = 0; i < 100; ++i)
        history.push_back(sample({QStringLiteral("p%1").arg(i)}, {i}));
    s.topHistory = history;
    for (size_t i : {0u, 10u, 19u})
        EXPECT_FALSE(s.sampleAt(i)) << i;
    EXPECT_EQ(s.sampleAt(20)->n[0], "p0");
    EXPECT_EQ(s.sampleAt(119)->n[0], "p99");
    EXPECT_FALSE(s.sampleAt(120)); // past the newest sample

    // More process samples than values: the newest ones line up.
    Sheet shorter = sheet({1, 2, 3});
    shorter.topHistory = history;
    // With 100 snapshots and only 3 values, value 0 pairs with snapshot 97.
    EXPECT_EQ(shorter.sampleAt(0)->n[0], "p97");
}

TEST(VitalHistorySheetModel, ListsFollowTheSelectionOrShowContributorsAndAverages) {
    Sheet s = sheet(std::vector<double>(5, 30));
    s.contributorsTitle = "Using the most CPU now";
    for (int i = 0; i < 7; ++i)
        s.contributors.push_back(row(QStringLiteral("app%1").arg(i)));
    s.icons = {{"node", "org.nodejs"}};
    s.topHistory = std::vector<TopSample>{
        sample({"a", "b", "c", "d", "e", "f"}, {50, 40, 30, 20, 10, 5}),
        sample({}, {}),
        sample({"node", "zsh"}, {0, 0}, std::vector<double>{3.24, 0.05}),
    };

    {
        SCOPED_TRACE("nothing selected, no averages: five contributors");
        const auto shown = s.shown(std::nullopt);
        EXPECT_FALSE(shown.sampleList);
        EXPECT_EQ(shown.contributorsTitle, "Using the most CPU now");
        // Without averages, five of the seven contributors are listed.
        EXPECT_EQ(shown.contributors.size(), 5u);
        EXPECT_FALSE(shown.averages);
    }
    s.overall = {{"node", 45.6, 3.24},
                 {"b", 10, std::nullopt},
                 {"c", 5, std::nullopt},
                 {"d", 1, std::nullopt},
                 {"e", 0.5, std::nullopt}};
    {
        SCOPED_TRACE("with averages: three contributors, four averages");
        const auto shown = s.shown(std::nullopt);
        // With averages, the contributor list shrinks to three rows and the averages to four of
        // their five rows.
        EXPECT_EQ(shown.contributors.size(), 3u);
        ASSERT_TRUE(shown.averages);
        EXPECT_EQ(shown.averages->title, "Over these last minute, on average");
        ASSERT_EQ(shown.averages->rows.size(), 4u);
        // The largest row has a fraction of 1 and the others are measured against it, so the
        // second is 10 / 45.6. Icons come from s.icons by name, so only the first row gets one.
        // The first row's watts are rounded to 3.2 W.
        EXPECT_EQ(shown.averages->rows[0],
                  (UsageRowModel{"node", QString("org.nodejs"), "46% · 3.2 W", 1, std::nullopt}));
        EXPECT_DOUBLE_EQ(shown.averages->rows[1].fraction, 10 / 45.6);
        EXPECT_FALSE(shown.averages->rows[1].icon);
    }
    {
        SCOPED_TRACE("the newest sample is selected");
        // Selecting 0 picks the newest value, whose snapshot has two rows. It is titled with the
        // sheet's own contributors title, and the contributors and averages are hidden.
        const auto shown = s.shown(0.0);
        ASSERT_TRUE(shown.sampleList);
        EXPECT_EQ(shown.sampleList->title, "Using the most CPU now");
        ASSERT_EQ(shown.sampleList->rows.size(), 2u);
        EXPECT_EQ(shown.sampleList->rows[0].value, "0% · 3.2 W");
        EXPECT_EQ(shown.sampleList->rows[1].value, "0%");
        // A quiet first row divides by 1, not by 0.
        EXPECT_DOUBLE_EQ(shown.sampleList->rows[0].fraction, 0);
        EXPECT_TRUE(shown.contributors.empty());
        EXPECT_FALSE(shown.averages);
    }
    {
        SCOPED_TRACE("an older sample: at most five rows, titled with its age");
        // −0.5 is two values back, which is the first snapshot. It has six entries, cut to five
        // rows, and its fifth row's fraction is 10 / 50.
        const auto shown = s.shown(-0.5);
        ASSERT_TRUE(shown.sampleList);
        EXPECT_EQ(shown.sampleList->title, "Using the most CPU 30s ago");
        EXPECT_EQ(shown.sampleList->rows.size(), 5u);
        EXPECT_DOUBLE_EQ(shown.sampleList->rows[4].fraction, 10.0 / 50);
    }
    {
        SCOPED_TRACE("a sample without rows");
        // −0.25 lands on the empty snapshot, which yields a list with no rows rather than no list.
        const auto shown = s.shown(-0.25);
        ASSERT_TRUE(shown.sampleList);
        EXPECT_TRUE(shown.sampleList->rows.empty());
    }
    {
        SCOPED_TRACE("a selection before the process history falls back to the contributors");
        // −1.0 is index 0, before any snapshot, so the sheet falls back to the contributors and
        // averages.
        const auto shown = s.shown(-1.0);
        EXPECT_FALSE(shown.sampleList);
        EXPECT_EQ(shown.contributors.size(), 3u);
        EXPECT_TRUE(shown.averages);
    }
    {
        SCOPED_TRACE("no contributors hides their title");
        Sheet bare = s;
        bare.contributors.clear();
        EXPECT_TRUE(bare.shown(std::nullopt).contributorsTitle.isEmpty());
    }
}

TEST(VitalHistorySheetModel, CompactFormKeepsHeaderReadingAndLegendOnly) {
    Sheet s = sheet(std::vector<double>(120, 30));
    s.contributors = {row("a")};
    s.overall = {{"a", 3, std::nullopt}};
    s.topHistory = std::vector<TopSample>{sample({"a"}, {3})};
    // Compact mode hides the help line, the lists and the averages whatever is selected. It
    // shrinks the chart from 220 to 130 and the padding from 20 to 14, and spaces time ticks 10
    // minutes apart instead of 5.
    s.compact = true;
    EXPECT_TRUE(s.helpLine().isEmpty());
    EXPECT_DOUBLE_EQ(s.chartHeight(), 130);
    EXPECT_DOUBLE_EQ(s.padding(), 14);
    EXPECT_EQ(s.timeTicks(), (std::vector<double>{0, -10, -20}));
    for (std::optional<double> sel : {std::optional<double>(), std::optional<double>(0.0)}) {
        const auto shown = s.shown(sel);
        EXPECT_FALSE(shown.sampleList);
        EXPECT_TRUE(shown.contributors.empty());
        EXPECT_FALSE(shown.averages);
        EXPECT_EQ(shown.reading, "30%");
    }
    s.compact = false;
    EXPECT_DOUBLE_EQ(s.chartHeight(), 220);
    EXPECT_DOUBLE_EQ(s.padding(), 20);
    EXPECT_EQ(s.timeTicks(), (std::vector<double>{0, -5, -10, -15, -20, -25}));
    EXPECT_EQ(s.helpLine(),
              "Drag along the graph to read any moment. One reading every 15 seconds.");
    s.isLive = true;
    // isLive swaps the sampling-interval sentence for the live one.
    EXPECT_EQ(s.helpLine(), "Drag along the graph to read any moment. Live while this is open.");
}

TEST(VitalHistorySheetModel, TimeAndValueAxisMarks) {
    EXPECT_EQ(sheet(std::vector<double>(41, 1)).timeTicks().size(),
              11u);                                                      // 10 minutes: every minute
    // 41 values span 40 × 0.25 = 10 minutes, ticked every minute for 11 ticks. 42 values span
    // 10.25 minutes, ticked every 5 for 3 ticks. An empty chart's half hour gives 0 to −30, 7
    // ticks.
    EXPECT_EQ(sheet(std::vector<double>(42, 1)).timeTicks().size(), 3u); // 10.25: every 5
    EXPECT_EQ(sheet({}).timeTicks().size(), 7u); // the empty chart's half hour, every 5
    EXPECT_EQ(Sheet::timeLabel(0), "now");
    EXPECT_EQ(Sheet::timeLabel(-25), "25m");
    // Labels round to whole minutes, so −0.2 reads as "now".
    EXPECT_EQ(Sheet::timeLabel(-0.2), "now");

    const Sheet s = sheet(ramp(20, 0, 100)); // domain 0 … 100
    const auto ticks = s.valueTicks();
    // A domain of 0 to 100 is ticked every 20.
    EXPECT_EQ(ticks, (std::vector<double>{0, 20, 40, 60, 80, 100}));
    // 89 … 91 would take half steps, which "%.0f%%" cannot tell apart.
    const Sheet flat = sheet({90, 90});
    EXPECT_EQ(flat.valueTicks(), (std::vector<double>{89, 90, 91}));
    const Sheet memory = sheet({12, 12}, Sheet::Format::gigabytes);
    // Sizes may take half steps, since their labels carry a decimal.
    EXPECT_EQ(memory.valueTicks(), (std::vector<double>{11, 11.5, 12, 12.5, 13}));
}

TEST(VitalHistorySheetModel, SpanAndCpuTexts) {
    // The span is the sample count times the step, rounded to minutes. 5 × 15 s = 1.25 minutes
    // reads "last minute", 6 × 15 s = 1.5 rounds to 2, and a NaN step falls back to "last minute".
    EXPECT_EQ(Sheet::span(5, 15), "last minute");
    EXPECT_EQ(Sheet::span(0, 15), "last minute");
    EXPECT_EQ(Sheet::span(6, 15), "2 minutes"); // 1.5 rounds away from zero
    EXPECT_EQ(Sheet::span(120, 15), "30 minutes");
    EXPECT_EQ(Sheet::span(120, NAN), "last minute");

    struct Case {
        double cpu;
        std::optional<double> watts;
        QString text;
    };
    // CPU rounds to a whole percent, with negatives and NaN shown as 0% and values over 100 left
    // as they are. Watts are shown to one decimal: 0.1 W appears, while 0.05 W is left out.
    for (const Case& c : std::vector<Case>{{45.5, std::nullopt, "46%"},
                                           {12, 0.05, "12%"},
                                           {12, 0.1, "12% · 0.1 W"},
                                           {45.6, 3.24, "46% · 3.2 W"},
                                           {-0.4, std::nullopt, "0%"},
                                           {NAN, std::nullopt, "0%"},
                                           {250, 12.26, "250% · 12.3 W"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Sheet::cpuText(c.cpu, c.watts), c.text);
    }
}
