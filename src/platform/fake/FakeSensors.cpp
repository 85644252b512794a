/*
 * Holds die temperatures and fan values by key under one mutex, so a test can change them while
 * another thread reads; each temperature read is counted.
 */
#include "platform/fake/FakeSensors.h"

namespace platform {

void FakeSensors::setTemperatures(std::vector<double> readings) {
    std::lock_guard lock(mutex_);
    temperatures_ = std::move(readings);
}

void FakeSensors::setFanValue(const QString& key, std::optional<double> value) {
    std::lock_guard lock(mutex_);
    if (value)
        fanValues_[key] = *value;
    else
        fanValues_.erase(key);
}

void FakeSensors::setFans(const std::vector<Fan>& fans) {
    // setFanValue locks on its own, so the keys are set one at a time and a reader on another
    // thread may see some updated before others.
    setFanValue(QStringLiteral("FNum"), double(fans.size()));
    for (size_t i = 0; i < fans.size(); ++i) {
        // Keys follow F<index><suffix>, so fan 1's speed is "F1Ac". Keys of fans past the new
        // count stay as they were.
        const QString prefix = QStringLiteral("F") + QString::number(i);
        setFanValue(prefix + QStringLiteral("Ac"), fans[i].rpm);
        setFanValue(prefix + QStringLiteral("Mn"), fans[i].min);
        setFanValue(prefix + QStringLiteral("Mx"), fans[i].max);
    }
}

int FakeSensors::temperatureReads() const {
    std::lock_guard lock(mutex_);
    return temperatureReads_;
}

std::vector<double> FakeSensors::cpuDieTemperatures() {
    std::lock_guard lock(mutex_);
    ++temperatureReads_;
    return temperatures_;
}

std::optional<double> FakeSensors::fanValue(const QString& key) {
    std::lock_guard lock(mutex_);
    auto it = fanValues_.find(key);
    if (it == fanValues_.end()) return std::nullopt;
    return it->second;
}

} // namespace platform
