/*
 * Stores each host counter a test sets and returns it unchanged from the matching reader, every
 * set and read under the one mutex. An optional counter never set reads as absent; the pressure
 * level starts at normal. Only usedMemory runs extra code, the test's gate, outside the lock.
 */
#include "platform/fake/FakeHostStatistics.h"

namespace platform {

void FakeHostStatistics::setCpuLoad(std::optional<CpuTicks> ticks) {
    std::lock_guard lock(mutex_);
    // Passing nullopt makes cpuLoad report no reading again.
    cpu_ = ticks;
}

void FakeHostStatistics::setStartupVolume(std::optional<VolumeCapacity> volume) {
    std::lock_guard lock(mutex_);
    volume_ = volume;
}

void FakeHostStatistics::setSwapUsage(std::optional<SwapUsage> swap) {
    std::lock_guard lock(mutex_);
    swap_ = swap;
}

void FakeHostStatistics::setUsedMemory(std::optional<uint64_t> bytes) {
    std::lock_guard lock(mutex_);
    used_ = bytes;
}

// Any level is kept as given; nothing checks it against the known levels.
void FakeHostStatistics::setMemoryPressureLevel(int32_t level) {
    std::lock_guard lock(mutex_);
    pressure_ = level;
}

void FakeHostStatistics::setPhysicalMemory(std::optional<uint64_t> bytes) {
    std::lock_guard lock(mutex_);
    physical_ = bytes;
}

void FakeHostStatistics::setUptime(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    uptime_ = seconds;
}

void FakeHostStatistics::setUsedMemoryGate(std::function<void()> gate) {
    std::lock_guard lock(mutex_);
    // An empty function removes the gate.
    gate_ = std::move(gate);
}

std::optional<CpuTicks> FakeHostStatistics::cpuLoad() {
    std::lock_guard lock(mutex_);
    return cpu_;
}

std::optional<VolumeCapacity> FakeHostStatistics::startupVolume() {
    std::lock_guard lock(mutex_);
    return volume_;
}

std::optional<SwapUsage> FakeHostStatistics::swapUsage() {
    std::lock_guard lock(mutex_);
    return swap_;
}

std::optional<uint64_t> FakeHostStatistics::usedMemory() {
    // Value and gate are copied together under the lock, so one reading sees the pair as it stood
    // at that moment.
    std::optional<uint64_t> value;
    std::function<void()> gate;
    {
        std::lock_guard lock(mutex_);
        value = used_;
        gate = gate_;
    }
    // Runs unlocked, so a gate that blocks does not stop a test from setting counters or other
    // threads from reading them.
    if (gate) gate();
    // The value taken before the gate ran, even if a test changed it meanwhile.
    return value;
}

int32_t FakeHostStatistics::memoryPressureLevel() {
    std::lock_guard lock(mutex_);
    return pressure_;
}

std::optional<uint64_t> FakeHostStatistics::physicalMemory() {
    std::lock_guard lock(mutex_);
    return physical_;
}

std::optional<double> FakeHostStatistics::uptime() {
    std::lock_guard lock(mutex_);
    return uptime_;
}

} // namespace platform
