#pragma once
#include "platform/HostStatistics.h"

#include <functional>
#include <mutex>

namespace platform {

// Host counters that a test sets. Safe to read from the thread pool while a test changes them.
class FakeHostStatistics : public HostStatistics {
public:
    void setCpuLoad(std::optional<CpuTicks> ticks);
    void setStartupVolume(std::optional<VolumeCapacity> volume);
    void setSwapUsage(std::optional<SwapUsage> swap);
    void setUsedMemory(std::optional<uint64_t> bytes);
    void setMemoryPressureLevel(int32_t level);
    void setPhysicalMemory(std::optional<uint64_t> bytes);
    void setUptime(std::optional<double> seconds);
    // Called by `usedMemory()` after it has taken the value and before it returns it, on the
    // reading's thread: a test can hold one reading back there.
    void setUsedMemoryGate(std::function<void()> gate);

    std::optional<CpuTicks> cpuLoad() override;
    std::optional<VolumeCapacity> startupVolume() override;
    std::optional<SwapUsage> swapUsage() override;
    std::optional<uint64_t> usedMemory() override;
    int32_t memoryPressureLevel() override;
    std::optional<uint64_t> physicalMemory() override;
    std::optional<double> uptime() override;

private:
    mutable std::mutex mutex_;
    std::optional<CpuTicks> cpu_;
    std::optional<VolumeCapacity> volume_;
    std::optional<SwapUsage> swap_;
    std::optional<uint64_t> used_;
    int32_t pressure_ = MemoryPressureLevel::normal;
    std::optional<uint64_t> physical_;
    std::optional<double> uptime_;
    std::function<void()> gate_;
};

} // namespace platform
