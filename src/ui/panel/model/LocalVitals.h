#pragma once
// What the vitals read of the live monitors, taken in one go: the CPU use of the latest
// reading and the three half-hour histories. The strip's sparklines and the history sheets
// draw these, not the histories stored in a snapshot, so a new 15-second reading shows at
// once, between two snapshots.

#include <functional>
#include <vector>

class AppModel;
class LoadMonitor;
class MemoryMonitor;
class QObject;
class SensorMonitor;
struct MachineStatus;

struct LocalVitals {
    double cpuPercent = 0;
    std::vector<double> cpuHistory;
    std::vector<double> usedHistory;        // GB in use
    std::vector<double> temperatureHistory; // degrees Celsius

    bool operator==(const LocalVitals&) const = default;

    static LocalVitals read(const LoadMonitor& load, const MemoryMonitor& memory,
                            const SensorMonitor& sensors);
    static LocalVitals read(const AppModel& model);
    // Calls `changed` whenever one of the values above may have changed, for as long as
    // `context` lives.
    static void observe(const AppModel& model, QObject* context,
                        const std::function<void()>& changed);

    // A copy of `status` whose three histories are these, also when one of these is empty:
    // the copy then holds a present, empty list, never the snapshot's old one. Every other
    // field is left as it is.
    MachineStatus withLocalHistories(MachineStatus status) const;
};
