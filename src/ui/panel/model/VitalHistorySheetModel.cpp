/*
 * Turns one vital's sampled history into what the history sheet draws: chart points, axes and
 * ticks, the threshold gradient and legend, and the reading with its lists. Times are minutes
 * relative to the newest sample, negative into the past, with samples secondsPerSample apart.
 * shown() ties these together: a drag position becomes an index, which picks the point, the
 * reading and its age, and then either one sample's CPU list or the contributors and averages.
 */
#include "ui/panel/model/VitalHistorySheetModel.h"

#include "platform/Format.h"
#include "ui/panel/model/FiniteRange.h"

#include <algorithm>
#include <cmath>

namespace {

// Row caps for the lists shown() builds: one sample's CPU list, contributors alone or beside
// averages, and the averages.
constexpr size_t kSampleRows = 5;
constexpr size_t kContributors = 5;
constexpr size_t kContributorsWithAverages = 3;
constexpr size_t kAverageRows = 4;
// A sample younger than this reads as "now".
constexpr double kNowMinutes = 0.1;

// Rounded half away from zero; 0 for what is not a number, so a bad value never reaches an
// integer conversion.
long long whole(double v) {
    // The clamp keeps llround inside the range of long long.
    if (!std::isfinite(v)) return 0;
    return std::llround(std::clamp(v, -1e15, 1e15));
}

template <class T> std::vector<T> firstOf(const std::vector<T>& list, size_t count) {
    return std::vector<T>(list.begin(), list.begin() + std::min(count, list.size()));
}

QString ageText(double minutes) {
    // Minutes are zero or negative here. Anything within 0.1 minute (6 seconds) of the newest
    // reads as now. Example: -2.5 passes 150 seconds to Format::seconds.
    if (-minutes < kNowMinutes) return QStringLiteral("now");
    return Format::seconds(whole(-minutes * 60)) + QStringLiteral(" ago");
}

} // namespace

const QString VitalHistorySheetModel::nothingBusy = QStringLiteral("Nothing was busy.");

QString VitalHistorySheetModel::formatted(double value) const {
    switch (format) {
    case Format::percent:
        // Percent and degrees drop decimals, gigabytes keep one, and degrees carry only the degree
        // sign.
        return QString::asprintf("%.0f%%", value);
    case Format::gigabytes:
        return QString::asprintf("%.1f GB", value);
    case Format::degrees:
        return QString::asprintf("%.0f", value) + QChar(0x00B0);
    }
    return {};
}

std::vector<VitalHistorySheetModel::Point> VitalHistorySheetModel::points() const {
    std::vector<Point> out;
    out.reserve(values.size());
    const double n = double(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        out.push_back({-(n - 1 - double(i)) * secondsPerSample / 60, values[i]});
    return out;
}

VitalHistorySheetModel::Range VitalHistorySheetModel::history() const {
    const FiniteRange r = FiniteRange::of(values);
    return {r.lo, r.hi};
}

VitalHistorySheetModel::Range VitalHistorySheetModel::valueDomain() const {
    const Range h = history();
    // Example for percent, values 40 to 90: the pad is 10, the floor 30, and the top 100. Values
    // 95 to 99 get a pad of 1, a floor of 94 and a top of 100.
    double pad = (h.high - h.low) * 0.2;
    if (pad <= 1) pad = 1;
    double highestMark = 0;
    bool anyMark = false;
    // Only marks kept by shownMarks can lift the top, so a far-off level does not squash the data.
    for (const ThresholdMark& m : shownMarks(h.low, h.high)) {
        highestMark = anyMark ? std::max(highestMark, m.value) : m.value;
        anyMark = true;
    }
    // Load and memory cannot fall below 0, so the axis never offers a label under it; a
    // temperature could. Nor can a share of the machine rise above all of it: a percentage
    // stops at 100, unless a value or a shown mark itself lies higher.
    const double floor = format == Format::degrees ? h.low - pad : std::max(0.0, h.low - pad);
    double top = h.high + pad;
    if (format == Format::percent) top = std::min(top, std::max(100.0, h.high));
    return {floor, std::max(top, highestMark)};
}

VitalHistorySheetModel::Range VitalHistorySheetModel::timeDomain() const {
    if (values.empty()) return {-30, 0};
    return {points().front().minutes, 0};
}

std::vector<VitalHistorySheetModel::ThresholdMark>
VitalHistorySheetModel::shownMarks(double low, double high) const {
    // A mark is kept up to 60% of the spread plus 1 above the highest value; marks below it are
    // always kept. Example: 20 to 60 gives a limit of 85.
    const double limit = high + (high - low) * 0.6 + 1;
    std::vector<ThresholdMark> out;
    for (const ThresholdMark& m : marks)
        if (m.value <= limit) out.push_back(m);
    return out;
}

std::vector<GradientStop> VitalHistorySheetModel::gradient(double low, double high) const {
    std::vector<ThresholdBand> bands;
    bands.reserve(marks.size());
    for (const ThresholdMark& m : marks)
        bands.push_back({m.value, bandColor(m.reading)});
    return ThresholdGradient::stops(std::move(bands), color, low, high);
}

std::optional<size_t> VitalHistorySheetModel::selectedIndex(std::optional<double> selected) const {
    if (!selected || values.empty() || !std::isfinite(*selected) || !(secondsPerSample > 0))
        return std::nullopt;
    const double last = double(values.size() - 1);
    // This inverts points(). Example: 120 values at 15 seconds with -2 minutes selected give -8 +
    // 119, which is index 111. Results past either end are clamped.
    const double at = std::round(*selected * 60 / secondsPerSample + last);
    // A non-finite result, from a huge ratio, goes to the end its sign points to.
    if (!std::isfinite(at)) return *selected > 0 ? values.size() - 1 : 0;
    return size_t(std::clamp(at, 0.0, last));
}

std::optional<TopSample> VitalHistorySheetModel::sampleAt(size_t index) const {
    if (!topHistory || topHistory->empty()) return std::nullopt;
    const long long count = (long long)topHistory->size();
    // topHistory is aligned to the end of values, newest with newest. Example: 120 values and 40
    // samples map index 111 to 31, while index 79 gives -1 and so nothing. Signed arithmetic keeps
    // this from wrapping.
    const long long j = count + (long long)index - (long long)values.size();
    if (j < 0 || j >= count) return std::nullopt;
    return (*topHistory)[size_t(j)];
}

QString VitalHistorySheetModel::span(size_t count, double secondsPerSample) {
    // Example: 120 samples at 15 seconds give "30 minutes".
    const long long m = whole(secondsPerSample * double(count) / 60);
    if (m < 2) return QStringLiteral("last minute");
    return QString::number(m) + QStringLiteral(" minutes");
}

QString VitalHistorySheetModel::cpuText(double cpu, std::optional<double> watts) {
    QString text = QString::number(whole(cpu)) + u'%';
    // Power under 0.1 W would print as 0.0, so it is left out. Example: 45.6 and 3.24 give "46% ·
    // 3.2 W".
    if (watts && *watts >= 0.1) text += QString::asprintf(" · %.1f W", *watts);
    return text;
}

VitalHistorySheetModel::UsageList
VitalHistorySheetModel::list(const QString& title, const std::vector<CPUUse>& rows) const {
    UsageList out{title, {}};
    if (rows.empty()) return out;
    // Bars are measured against the first row. The floor of 1 keeps a 0.4% leader from filling its
    // bar; its fraction is 0.4.
    const double scale = std::max(rows.front().cpu, 1.0);
    for (const CPUUse& use : rows) {
        UsageRowModel row;
        row.name = use.name;
        if (auto it = icons.find(use.name); it != icons.end()) row.icon = it->second;
        row.value = cpuText(use.cpu, use.watts);
        row.fraction = use.cpu / scale;
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::vector<double> VitalHistorySheetModel::timeTicks() const {
    const Range t = timeDomain();
    // Ticks fall every minute for windows of 10 minutes or less, else every 5 minutes, or every 10
    // when compact. The tolerance keeps a tick on the oldest point. Example: -30 gives 0, -5 …
    // -30.
    const double stride = t.low < -10 ? (compact ? 10 : 5) : 1;
    std::vector<double> out;
    for (int k = 0;; ++k) {
        const double at = -k * stride;
        if (at < t.low - 1e-9) break;
        out.push_back(at);
    }
    return out;
}

QString VitalHistorySheetModel::timeLabel(double minutes) {
    const long long back = whole(-minutes);
    if (back == 0) return QStringLiteral("now");
    return QString::number(back) + u'm';
}

std::vector<double> VitalHistorySheetModel::valueTicks() const {
    const Range d = valueDomain();
    const double spread = d.high - d.low;
    if (!(spread > 0) || !std::isfinite(spread)) return {};
    // A round step near a quarter of the spread: 1, 2 or 5 times a power of ten.
    const double raw = spread / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    // Never finer than the value text can tell apart, so no two marks read alike.
    const double resolution = format == Format::gigabytes ? 0.1 : 1;
    // Example: a domain of 0 to 100 gives raw 25, magnitude 10, r 2.5 and step 20. For gigabytes,
    // 0 to 0.2 gives 0.05, which is raised to 0.1.
    const double step = std::max((r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * magnitude, resolution);
    std::vector<double> out;
    // The tolerances keep the top tick despite float drift and snap a near-zero sum to exactly 0.
    for (double v = std::ceil(d.low / step) * step; v <= d.high + step * 1e-9; v += step)
        out.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    return out;
}

QString VitalHistorySheetModel::helpLine() const {
    if (compact) return {};
    if (isLive)
        return QStringLiteral("Drag along the graph to read any moment. Live while this is open.");
    return QStringLiteral("Drag along the graph to read any moment. One reading every 15 seconds.");
}

std::vector<VitalHistorySheetModel::LegendEntry> VitalHistorySheetModel::legend() const {
    std::vector<LegendEntry> out;
    // Every mark gets an entry, including those shownMarks hides from the axis.
    for (const ThresholdMark& m : marks)
        out.push_back({markColor(m.reading), m.label + QStringLiteral(" · ") + formatted(m.value)});
    return out;
}

VitalHistorySheetModel::Shown VitalHistorySheetModel::shown(std::optional<double> selected) const {
    Shown out;
    if (const auto index = selectedIndex(selected)) {
        const Point p = points()[*index];
        out.selection = Selection{*index, p.minutes, p.value};
    }

    // The reading prefers the selected point, then the live value, then the newest value, and 0
    // when there are no values.
    if (out.selection)
        out.readingValue = out.selection->value;
    else if (liveValue)
        out.readingValue = *liveValue;
    else
        out.readingValue = values.empty() ? 0 : values.back();
    out.reading = formatted(out.readingValue);
    out.age = out.selection ? ageText(out.selection->minutes) : QStringLiteral("now");

    if (compact) return out;
    if (out.selection) {
        if (const auto sample = sampleAt(out.selection->index)) {
            // "now", or how long ago the sample was taken.
            out.sampleList = list(QStringLiteral("Using the most CPU ") + out.age,
                                  firstOf(CPUUse::rows(*sample), kSampleRows));
            // With a matching sample, the per-sample list replaces contributors and averages. A
            // selection outside topHistory falls through to them.
            return out;
        }
    }
    if (!contributors.empty()) {
        out.contributorsTitle = contributorsTitle;
        // Contributors shrink from five to three when averages follow.
        out.contributors =
            firstOf(contributors, overall.empty() ? kContributors : kContributorsWithAverages);
    }
    if (!overall.empty())
        out.averages = list(QStringLiteral("Over these ") + span(values.size(), secondsPerSample) +
                                QStringLiteral(", on average"),
                            firstOf(overall, kAverageRows));
    return out;
}

PaletteColor VitalHistorySheetModel::markColor(Reading reading) {
    return paletteColorFor(reading);
}

PaletteColor VitalHistorySheetModel::bandColor(Reading reading) const {
    return reading == Reading::calm ? color : markColor(reading);
}
