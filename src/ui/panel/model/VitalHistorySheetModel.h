#pragma once
// The full history of one vital sign: the big reading, a chart of the last half hour with the
// vital's warning levels drawn into it, and the processes behind the value. Everything is
// given when the sheet is made; the only state of the view is the position on the time axis
// that the pointer drags over (`selected`, in minutes, 0 or below), which `shown` turns into
// what the sheet shows for it.

#include "record/CPUUse.h"
#include "machine/ProcessRow.h"
#include "record/Reading.h"
#include "record/TopSample.h"
#include "ui/panel/model/ThresholdGradient.h"
#include "ui/panel/model/UsageRowModel.h"

#include <functional>
#include <map>
#include <optional>
#include <QString>
#include <vector>

struct VitalHistorySheetModel {
    // How a value is written: "45%", "12.3 GB", "71°".
    enum class Format { percent, gigabytes, degrees };

    // A warning level of the vital, drawn as a dashed rule and listed in the legend.
    struct ThresholdMark {
        double value = 0;
        Reading reading = Reading::calm;
        QString label; // a few words ("warm")
        bool operator==(const ThresholdMark&) const = default;
    };

    // An action without arguments. Two actions compare equal when both are present or both
    // absent: what the sheet draws depends only on that.
    struct Action {
        std::function<void()> run;
        explicit operator bool() const { return bool(run); }
        void operator()() const {
            if (run) run();
        }
        bool operator==(const Action& other) const { return bool(run) == bool(other.run); }
    };

    struct Point {
        double minutes; // 0 for the newest sample, below 0 for older ones
        double value;
        bool operator==(const Point&) const = default;
    };

    struct Range {
        double low;
        double high;
        bool operator==(const Range&) const = default;
    };

    struct LegendEntry {
        PaletteColor color;
        QString text; // "warm · 95°"
        bool operator==(const LegendEntry&) const = default;
    };

    // A titled list of CPU users with bars; without rows it says `nothingBusy`.
    struct UsageList {
        QString title;
        std::vector<UsageRowModel> rows;
        bool operator==(const UsageList&) const = default;
    };

    // The sample a selection snaps to.
    struct Selection {
        size_t index;
        double minutes;
        double value;
        bool operator==(const Selection&) const = default;
    };

    // What the sheet shows for one selection.
    struct Shown {
        std::optional<Selection> selection;
        QString reading;         // the big value text
        double readingValue = 0; // the value it writes
        QString age;     // "now" or "2m 30s ago"
        // The busiest processes of the selected sample; when there is none, the contributors
        // (hidden when empty) and the averages over the whole history.
        std::optional<UsageList> sampleList;
        QString contributorsTitle;
        std::vector<ProcessRow> contributors;
        std::optional<UsageList> averages;
        bool operator==(const Shown&) const = default;
    };

    QString title;              // "CPU", "Memory", "Temperature"; also the value axis's name
    QString icon;               // symbol before the title
    std::vector<double> values; // oldest first
    Format format = Format::percent;
    PaletteColor color = PaletteColor::moonlight;
    double secondsPerSample = 15;         // above 0
    std::vector<ProcessRow> contributors; // heaviest first
    QString contributorsTitle;
    std::optional<std::vector<TopSample>> topHistory; // aligned with the end of `values`
    std::vector<CPUUse> overall;                      // heaviest first
    std::map<QString, QString> icons;                 // process name to bundle identifier
    Action askLive;
    bool isLive = false;
    std::optional<double> liveValue;
    std::vector<ThresholdMark> marks;
    bool compact = false;

    bool operator==(const VitalHistorySheetModel&) const = default;

    static const QString nothingBusy; // "Nothing was busy."

    QString formatted(double value) const;

    // One point per value, the newest at 0 minutes.
    std::vector<Point> points() const;
    // The smallest and largest value of the history; 0 and 1 without values.
    Range history() const;
    // The chart's value axis: the history padded by a fifth of its spread (at least 1), its
    // top raised to the highest mark that is shown, its bottom never under 0 for a percentage
    // or a size, and the top of a percentage no higher than 100 unless the history or a shown
    // mark is. Its bottom is the floor of the area.
    Range valueDomain() const;
    // The chart's time axis in minutes: from the oldest point to 0; -30 to 0 without points.
    Range timeDomain() const;
    // The marks close enough to the history (`low` and `high` are the history's own range) to
    // be drawn; marks far above it are left out of the chart but stay in the legend.
    std::vector<ThresholdMark> shownMarks(double low, double high) const;
    // The line's colours over a value range (the value axis's domain).
    std::vector<GradientStop> gradient(double low, double high) const;
    // The sample nearest to a position on the time axis.
    std::optional<size_t> selectedIndex(std::optional<double> selected) const;
    // The busiest processes at a sample; none where the process history does not reach back.
    std::optional<TopSample> sampleAt(size_t index) const;
    // The history's length in words: "last minute", "30 minutes".
    static QString span(size_t count, double secondsPerSample);
    // "46% · 3.2 W", or "46%" without watts or below 0.1 W.
    static QString cpuText(double cpu, std::optional<double> watts);
    // The rows as usage rows, each bar a share of the first row's CPU (at least 1).
    UsageList list(const QString& title, const std::vector<CPUUse>& rows) const;

    // Time-axis marks from 0 backwards: every 5 minutes (10 when compact) over a history
    // longer than 10 minutes, else every minute.
    std::vector<double> timeTicks() const;
    // "now" at 0, else the whole minutes back and "m" ("25m").
    static QString timeLabel(double minutes);
    // About four round values inside the value axis's domain, no two of which read the same.
    std::vector<double> valueTicks() const;

    // The line under the chart; empty in the compact form.
    QString helpLine() const;
    // One entry per mark, shown on the chart or not.
    std::vector<LegendEntry> legend() const;
    Shown shown(std::optional<double> selected) const;

    // Colours of a level: of its rule and legend entry, and of the line above it.
    static PaletteColor markColor(Reading reading);
    PaletteColor bandColor(Reading reading) const;

    double chartHeight() const { return compact ? 130 : 220; }
    double padding() const { return compact ? 14 : 20; }
};
