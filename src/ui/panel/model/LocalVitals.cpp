/*
 * Takes the latest CPU reading and the three live histories from the load, memory and sensor
 * monitors, and connects their change signals to one callback. It also lays those histories over a
 * snapshot. A view reads, observes, and passes each snapshot it draws through withLocalHistories.
 */
#include "ui/panel/model/LocalVitals.h"

#include "app/AppModel.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "record/MachineStatus.h"

LocalVitals LocalVitals::read(const LoadMonitor& load, const MemoryMonitor& memory,
                              const SensorMonitor& sensors) {
    LocalVitals v;
    v.cpuPercent = load.cpuPercent();
    v.cpuHistory = load.cpuHistory();
    v.usedHistory = memory.usedHistory();
    v.temperatureHistory = sensors.temperatureHistory();
    return v;
}

LocalVitals LocalVitals::read(const AppModel& model) {
    return read(model.load(), model.memory(), model.sensors());
}

void LocalVitals::observe(const AppModel& model, QObject* context,
                          const std::function<void()>& changed) {
    // There are four signals, one per field of LocalVitals, and each connection ends when context
    // is destroyed.
    for (auto signal : {&LoadMonitor::cpuPercentChanged, &LoadMonitor::cpuHistoryChanged})
        QObject::connect(&model.load(), signal, context, changed);
    QObject::connect(&model.memory(), &MemoryMonitor::usedHistoryChanged, context, changed);
    QObject::connect(&model.sensors(), &SensorMonitor::temperatureHistoryChanged, context, changed);
}

// status is taken by value, so the caller's snapshot stays untouched and the changed copy is
// returned. cpuPercent is not written into it.
MachineStatus LocalVitals::withLocalHistories(MachineStatus status) const {
    status.cpuHistory = cpuHistory;
    status.ramHistory = usedHistory;
    status.tempHistory = temperatureHistory;
    return status;
}
