/*
 * Keeps the processor temperature current and remembers recent readings. Start arms a repeating
 * timer and reads once straight away. Each tick reads the sensors off the main thread and hands
 * the result to store, which updates the value and grows the history. The two setters skip the
 * sensors and only notify on a change.
 */
#include "machine/SensorMonitor.h"

#include "machine/HIDTemperature.h"
#include "machine/History.h"
#include "machine/MonitorPattern.h"
#include "platform/Runtime.h"

#include <cmath>

SensorMonitor::SensorMonitor(QObject* parent) : QObject(parent) {}

void SensorMonitor::start() {
    // Returning when a timer already exists means a second call never adds a second timer.
    if (Runtime::inert.load() || timer_) return;
    timer_ = MonitorPattern::startTimer(this, [this] { tick(); });
    tick();
}

void SensorMonitor::tick() {
    // The sensors are files that drivers answer, some of them slowly: read them on the pool.
    MonitorPattern::readOffMainThread(
        this, [] { return HIDTemperature::readCPUAverage(); },
        [](SensorMonitor* self, std::optional<double> reading) { self->store(reading); });
}

void SensorMonitor::setCpuTemperature(std::optional<double> value) {
    if (cpuTemperature_ == value) return;
    cpuTemperature_ = value;
    emit cpuTemperatureChanged();
}

void SensorMonitor::setTemperatureHistory(std::vector<double> history) {
    if (temperatureHistory_ == history) return;
    temperatureHistory_ = std::move(history);
    emit temperatureHistoryChanged();
}

void SensorMonitor::store(std::optional<double> reading) {
    // An absent reading still replaces the current value, but only a real value is added to the
    // history.
    if (cpuTemperature_ != reading) {
        cpuTemperature_ = reading;
        emit cpuTemperatureChanged();
    }
    if (!reading) return;
    // The value is rounded to one decimal: 42.37 becomes 423.7, rounds to 424, and is stored as
    // 42.4.
    appendToHistory(temperatureHistory_, std::round(*reading * 10.0) / 10.0);
    emit temperatureHistoryChanged();
}
