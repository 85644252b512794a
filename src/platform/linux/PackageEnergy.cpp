/*
 * Estimates each process's lifetime energy: the processor package counters under
 * /sys/class/powercap are summed, the growth of that sum is divided by the growth of the machine's
 * busy CPU time from /proc/stat, and each process is charged its own CPU time at that rate.
 * `share` reads both totals under the mutex and hands them to the same bookkeeping that `account`
 * exposes. The zone list, the running package total, the last pair of totals, the rate and the
 * per-pid history all persist between calls. The first call only sets baselines, so its rate, and
 * every charge it returns, is zero.
 */
#include "platform/linux/PackageEnergy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads one decimal number from a small sysfs file; a missing file, an empty read or text that
// does not start with digits gives nothing.
std::optional<uint64_t> readNumber(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[64];
    ssize_t n;
    do
        n = ::read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(buf, &end, 10);
    // `errno` catches a value too large for unsigned long long, which strtoull clamps instead of
    // failing.
    if (end == buf || errno != 0) return std::nullopt;
    return uint64_t(v);
}

// Busy time of all processors (everything but idle and waiting for disk), in nanoseconds.
std::optional<uint64_t> machineBusyNs() {
    int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[512];
    ssize_t n;
    do
        n = ::read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    // The first line of /proc/stat must be the all-processor "cpu " line; only the first 511 bytes
    // are read, which holds it.
    if (n <= 4 || std::strncmp(buf, "cpu ", 4) != 0) return std::nullopt;
    buf[n] = '\0';
    // cpu user nice system idle iowait irq softirq steal ...
    const char* p = buf + 4;
    uint64_t f[8] = {};
    for (int i = 0; i < 8; ++i) {
        char* end = nullptr;
        f[i] = std::strtoull(p, &end, 10);
        if (end == p) return std::nullopt;
        p = end;
    }
    // Computed once per process; an unknown tick rate falls back to 100, giving 10,000,000 ns per
    // tick.
    static const uint64_t nsPerTick = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return uint64_t(1'000'000'000) / uint64_t(t > 0 ? t : 100);
    }();
    // Fields 3 (idle) and 4 (iowait) are left out of the sum.
    return (f[0] + f[1] + f[2] + f[5] + f[6] + f[7]) * nsPerTick;
}

} // namespace

std::optional<uint64_t> PackageEnergy::readPackagesLocked() {
    // Zones are looked for only on the first call; if none are found, every later call returns
    // nothing without looking again.
    if (!discovered_) {
        discovered_ = true;
        // The package zones are "intel-rapl:<n>" (AMD processors use the same driver name);
        // their sub-zones ("intel-rapl:<n>:<m>") are parts of the package and not added again.
        if (DIR* dir = ::opendir("/sys/class/powercap")) {
            while (dirent* e = ::readdir(dir)) {
                int index = 0;
                char rest = 0;
                // Only a bare package name matches once: "intel-rapl:0" gives 1, while
                // "intel-rapl:0:1" also fills `rest` and gives 2.
                if (std::sscanf(e->d_name, "intel-rapl:%d%c", &index, &rest) != 1) continue;
                char path[128];
                std::snprintf(path, sizeof path,
                              "/sys/class/powercap/intel-rapl:%d/max_energy_range_uj", index);
                // An unreadable range is kept as 0, so a wrap on that zone counts only the new
                // reading.
                zones_.push_back({index, readNumber(path).value_or(0), 0, false});
            }
            ::closedir(dir);
        }
    }
    if (zones_.empty()) return std::nullopt;
    bool any = false;
    for (Zone& z : zones_) {
        char path[128];
        std::snprintf(path, sizeof path, "/sys/class/powercap/intel-rapl:%d/energy_uj", z.dirIndex);
        auto v = readNumber(path);
        if (!v) continue;
        any = true;
        // A zone's first good reading is only a baseline and adds nothing.
        if (z.seen) {
            uint64_t delta =
                *v >= z.last ? *v - z.last : (z.range > z.last ? z.range - z.last + *v : *v);
            packageTotalNj_ += delta * 1000;
        }
        z.last = *v;
        z.seen = true;
    }
    // Zones that exist but all fail to read this time give nothing, and the running total is not
    // returned.
    if (!any) return std::nullopt;
    return packageTotalNj_;
}

std::optional<std::vector<uint64_t>> PackageEnergy::share(const std::vector<Process>& processes) {
    std::lock_guard lock(mutex_);
    auto package = readPackagesLocked();
    if (!package) return std::nullopt;
    auto busy = machineBusyNs();
    if (!busy) return std::nullopt;
    return accountLocked(*package, *busy, processes);
}

std::vector<uint64_t> PackageEnergy::account(uint64_t packageNj, uint64_t busyNs,
                                             const std::vector<Process>& processes) {
    std::lock_guard lock(mutex_);
    return accountLocked(packageNj, busyNs, processes);
}

std::vector<uint64_t> PackageEnergy::accountLocked(uint64_t packageNj, uint64_t busyNs,
                                                   const std::vector<Process>& processes) {
    // The rate changes only when both totals have a previous value and grew; otherwise the last
    // rate stays. Example: 2,000,000,000 nJ more over 1,000,000,000 busy ns gives 2 nJ per ns.
    if (lastPackageNj_ && lastBusyNs_ && busyNs > *lastBusyNs_ && packageNj >= *lastPackageNj_)
        rate_ = double(packageNj - *lastPackageNj_) / double(busyNs - *lastBusyNs_);
    lastPackageNj_ = packageNj;
    lastBusyNs_ = busyNs;

    std::vector<uint64_t> out;
    out.reserve(processes.size());
    std::unordered_map<int32_t, Seen> next;
    next.reserve(processes.size());
    for (const Process& p : processes) {
        uint64_t energy;
        auto it = seen_.find(p.pid);
        // Same pid, same start time and CPU time not gone back: the old counter grows by the new
        // CPU time only, so 100,000,000 ns more at rate 2 adds 200,000,000 nJ.
        if (it != seen_.end() && it->second.start == p.start && p.cpuNs >= it->second.cpuNs)
            energy = it->second.energyNj + uint64_t(double(p.cpuNs - it->second.cpuNs) * rate_);
        else
            energy = uint64_t(double(p.cpuNs) * rate_);
        next[p.pid] = {p.start, p.cpuNs, energy};
        out.push_back(energy);
    }
    // Pids not in this call's list are dropped, so one that comes back later is charged from
    // scratch.
    seen_ = std::move(next);
    return out;
}

} // namespace platform
