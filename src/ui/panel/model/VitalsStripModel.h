#pragma once
// The Now tab's card of the machine's vital signs: a cell each for CPU, memory and (when the
// snapshot has a temperature) temperature, with the value coloured by its level and a
// sparkline of the live history, and under the cells up to three warnings (swap in use, fans
// running hard, disk nearly full). The values and levels come from the snapshot; the
// sparklines from the monitors.

#include "record/Reading.h"
#include "ui/panel/model/SparklineModel.h"
#include "ui/panel/model/Vital.h"

#include <optional>
#include <QString>
#include <vector>

struct LocalVitals;
struct MachineStatus;

struct VitalsStripModel {
    struct Cell {
        Vital vital = Vital::cpu;
        QString label; // "CPU", "Memory", "Temp"
        QString value;
        Reading level = Reading::calm;
        std::optional<PaletteColor> valueColor; // none: the primary text colour
        // Drawn from five values on; fewer leave an empty band, no tooltip and no graph.
        std::optional<SparklineModel> sparkline;
        QString tooltip; // "CPU, the last 30 minutes"; empty without a sparkline
        bool opensGraph = false;
        bool heatQuestion = false; // the "?" that asks why the machine is warm

        bool operator==(const Cell&) const = default;
    };

    struct Warning {
        QString icon;
        QString text;
        Reading reading = Reading::notice; // notice or harm
        PaletteColor color = PaletteColor::glow;

        bool operator==(const Warning&) const = default;
    };

    std::vector<Cell> cells;
    std::vector<Warning> warnings;

    bool operator==(const VitalsStripModel&) const = default;

    static constexpr size_t sparklineMinimum = 5;

    // `explainerSupported`: whether the on-device explanations can be asked at all.
    static VitalsStripModel make(const MachineStatus& status, const LocalVitals& local,
                                 bool explainerSupported);

    // One cell. `explainHeat` offers the heat question, shown while the level is notice or
    // harm.
    static Cell cell(Vital vital, const QString& label, const QString& value, Reading level,
                     const std::optional<std::vector<double>>& sparkline,
                     const std::vector<ThresholdBand>& marks, bool explainHeat);
    // Swap, fans, disk, in this order, each at most once.
    static std::vector<Warning> warningsOf(const MachineStatus& status);
    // From the kernel's memory-pressure level: critical is harm, warning is notice.
    static Reading memoryLevel(qint64 pressure);
    // Calm has no colour of its own (the primary text colour).
    static std::optional<PaletteColor> levelColor(Reading level);
    // The CPU value: the snapshot's, or the monitor's when the snapshot has none; whole percent.
    static QString cpuValue(const MachineStatus& status, double livePercent);
};
