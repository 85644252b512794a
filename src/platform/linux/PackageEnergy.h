#pragma once
// Per-process energy on Linux: the processor package's energy counter (RAPL), shared out to
// processes by the CPU time each used. Only readable where the kernel lets this user read the
// counter (root, on current kernels); elsewhere there is no per-process energy at all.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class PackageEnergy {
public:
    struct Process {
        int32_t pid = 0;
        uint64_t start = 0; // start time in clock ticks after boot: tells a reused pid apart
        uint64_t cpuNs = 0; // user plus system time over its life
    };

    // Lifetime energy counters in nanojoules, one per process in the given order; absent
    // when no package counter can be read. Safe to call from several threads.
    std::optional<std::vector<uint64_t>> share(const std::vector<Process>& processes);

    // The bookkeeping behind `share`, given the packages' summed counter and the machine's
    // busy CPU time (both running totals). Each process's counter grows by its new CPU time
    // times the package energy per busy CPU nanosecond of the latest interval; a process seen
    // for the first time (or a reused pid) is charged its whole CPU time at that rate.
    std::vector<uint64_t> account(uint64_t packageNj, uint64_t busyNs,
                                  const std::vector<Process>& processes);

private:
    struct Zone {
        int dirIndex = 0;
        uint64_t range = 0; // the counter wraps at this many microjoules
        uint64_t last = 0;
        bool seen = false;
    };
    struct Seen {
        uint64_t start = 0, cpuNs = 0, energyNj = 0;
    };

    std::optional<uint64_t> readPackagesLocked();
    std::vector<uint64_t> accountLocked(uint64_t packageNj, uint64_t busyNs,
                                        const std::vector<Process>& processes);

    std::mutex mutex_;
    bool discovered_ = false;
    std::vector<Zone> zones_;
    uint64_t packageTotalNj_ = 0;
    std::optional<uint64_t> lastPackageNj_, lastBusyNs_;
    double rate_ = 0; // nanojoules per busy CPU nanosecond
    std::unordered_map<int32_t, Seen> seen_;
};

} // namespace platform
