/*
 * Builds the Now tab's strip of vital cells and the warnings under it. `make` calls `cell` for
 * CPU, memory and, only when the snapshot has a temperature, temperature, each taking its value
 * and level from the snapshot and its sparkline from the local monitors. It then appends
 * `warningsOf`. `levelColor` maps a level to the colour used by both the cells and the warnings.
 */
#include "ui/panel/model/VitalsStripModel.h"

#include "record/MachineStatus.h"
#include "ui/panel/model/LocalVitals.h"

#include <algorithm>
#include <cmath>
#include <QLocale>

namespace {

// Swap is mentioned only from 1 GB used, and then only when the snapshot's own swap reading is
// notice or harm.
constexpr double kSwapWarning = 1; // GB
// Fans warn from 80% of their range, and only while they report a speed above 0.
constexpr double kFanLoad = 0.8;   // share of the fans' range
// Free disk space of 25 GB or less is notice and 10 GB or less is harm: 18 GB gives notice, 10 GB
// gives harm.
constexpr double kDiskNotice = 25; // GB free
constexpr double kDiskHarm = 10;   // GB free

} // namespace

std::optional<PaletteColor> VitalsStripModel::levelColor(Reading level) {
    switch (level) {
    case Reading::calm:
        return std::nullopt;
    case Reading::notice:
        return PaletteColor::glow;
    case Reading::harm:
        return PaletteColor::alert;
    }
    // Reached only by a value outside the three named cases.
    return std::nullopt;
}

// Pressure 4 or more gives harm, 2 or 3 gives notice, and 1 or less gives calm.
Reading VitalsStripModel::memoryLevel(qint64 pressure) {
    if (pressure > 3) return Reading::harm;
    if (pressure > 1) return Reading::notice;
    return Reading::calm;
}

QString VitalsStripModel::cpuValue(const MachineStatus& status, double livePercent) {
    // The snapshot's CPU wins when present and finite; otherwise the monitor's percent is used,
    // and a non-finite result is shown as 0.
    double cpu = status.cpu && std::isfinite(*status.cpu) ? *status.cpu : livePercent;
    if (!std::isfinite(cpu)) cpu = 0;
    // Clamping first keeps `llround` inside the range of a long long; 45.6 rounds to "46%".
    return QString::number(std::llround(std::clamp(cpu, -1e15, 1e15))) + u'%';
}

VitalsStripModel::Cell VitalsStripModel::cell(Vital vital, const QString& label,
                                              const QString& value, Reading level,
                                              const std::optional<std::vector<double>>& sparkline,
                                              const std::vector<ThresholdBand>& marks,
                                              bool explainHeat) {
    Cell c;
    c.vital = vital;
    c.label = label;
    c.value = value;
    c.level = level;
    c.valueColor = levelColor(level);
    // Without a history, or with fewer than five values, the cell keeps no sparkline, an empty
    // tooltip and `opensGraph` false.
    if (sparkline && sparkline->size() >= sparklineMinimum) {
        c.sparkline =
            SparklineModel{*sparkline, c.valueColor.value_or(PaletteColor::moonlight), marks};
        c.tooltip = vitalName(vital) + QStringLiteral(", the last 30 minutes");
        c.opensGraph = true;
    }
    // Levels compare by their order in `Reading`, so notice and everything after it offer the
    // question.
    c.heatQuestion = explainHeat && level >= Reading::notice;
    return c;
}

std::vector<VitalsStripModel::Warning> VitalsStripModel::warningsOf(const MachineStatus& s) {
    std::vector<Warning> out;
    const auto add = [&](const QString& icon, const QString& text, Reading reading) {
        // Every call below passes notice or harm, or a swap reading at least notice, so the glow
        // fallback is not reached by them.
        out.push_back({icon, text, reading, levelColor(reading).value_or(PaletteColor::glow)});
    };
    if (s.swapUsed && *s.swapUsed >= kSwapWarning) {
        const Reading swap = s.swapReading();
        if (swap >= Reading::notice)
            add(QStringLiteral("memorychip"), QString::asprintf("%.0f GB swap in use", *s.swapUsed),
                swap);
    }
    // The fan warning is always at notice, however hard the fans run.
    if (s.fan && s.fan->rpm > 0 && s.fan->load >= kFanLoad)
        // The speed is read by a person: grouped as their own locale groups digits.
        add(QStringLiteral("fanblades"),
            QStringLiteral("Fans at ") + QLocale().toString(s.fan->rpm) + QStringLiteral(" rpm"),
            Reading::notice);
    if (s.diskFree && *s.diskFree <= kDiskNotice)
        add(QStringLiteral("internaldrive"), QString::asprintf("%.0f GB free on disk", *s.diskFree),
            *s.diskFree <= kDiskHarm ? Reading::harm : Reading::notice);
    return out;
}

VitalsStripModel VitalsStripModel::make(const MachineStatus& status, const LocalVitals& local,
                                        bool explainerSupported) {
    VitalsStripModel m;
    // CPU's sparkline gets a glow band at 85; the heat question is never offered here.
    m.cells.push_back(cell(Vital::cpu, QStringLiteral("CPU"), cpuValue(status, local.cpuPercent),
                           status.cpuReading(), local.cpuHistory, {{85, PaletteColor::glow}},
                           false));
    m.cells.push_back(cell(Vital::memory, QStringLiteral("Memory"),
                           QString::asprintf("%.0f / %.0f GB", status.ram.used, status.ram.total),
                           memoryLevel(status.ram.pressure), local.usedHistory, {}, false));
    // The temperature cell exists only when the snapshot has a temperature, and offers the heat
    // question only when explanations are supported.
    if (status.temp)
        m.cells.push_back(cell(Vital::temperature, QStringLiteral("Temp"),
                               QString::asprintf("%.0f", *status.temp) + QChar(0x00B0),
                               status.heatReading(), local.temperatureHistory,
                               {{95, PaletteColor::glow}, {110, PaletteColor::alert}},
                               explainerSupported));
    m.warnings = warningsOf(status);
    return m;
}
