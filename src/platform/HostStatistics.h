#pragma once
// The machine's own counters: processor time, the startup volume's space, swap, memory in use
// and its pressure level, installed memory and the time since the system started.

#include <cstdint>
#include <optional>

namespace platform {

// Cumulative processor time of all processors together, in clock ticks. The counters are
// 32 bits wide and wrap; readers take differences modulo 2^32.
struct CpuTicks {
    uint32_t user = 0;
    uint32_t system = 0;
    uint32_t idle = 0;
    uint32_t nice = 0;
    bool operator==(const CpuTicks&) const = default;
};

// Byte counts of the startup volume; a count the system does not give is absent.
struct VolumeCapacity {
    std::optional<int64_t> availableForImportantUsage;
    std::optional<int64_t> total;
    bool operator==(const VolumeCapacity&) const = default;
};

// Swap in bytes.
struct SwapUsage {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t used = 0;
    bool operator==(const SwapUsage&) const = default;
};

// The kernel's memory-pressure levels.
namespace MemoryPressureLevel {
inline constexpr int32_t normal = 1;
inline constexpr int32_t warning = 2;
inline constexpr int32_t critical = 4;
} // namespace MemoryPressureLevel

// Every call may run on any thread.
class HostStatistics {
public:
    virtual ~HostStatistics() = default;

    // The processor-time counters now; absent when they cannot be read.
    virtual std::optional<CpuTicks> cpuLoad() = 0;
    // The startup volume's space; absent when the volume cannot be asked at all.
    virtual std::optional<VolumeCapacity> startupVolume() = 0;
    // Absent when the swap figures cannot be read.
    virtual std::optional<SwapUsage> swapUsage() = 0;
    // Bytes of memory in use; absent when unreadable.
    virtual std::optional<uint64_t> usedMemory() = 0;
    // One of the `MemoryPressureLevel` values; `normal` when the system tells nothing.
    virtual int32_t memoryPressureLevel() = 0;
    // Installed memory in bytes; absent when unreadable.
    virtual std::optional<uint64_t> physicalMemory() = 0;
    // Seconds since the system started; absent when unreadable.
    virtual std::optional<double> uptime() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static HostStatistics& current();
    static void install(HostStatistics* statistics); // nullptr restores the real one; not owned
};

} // namespace platform
