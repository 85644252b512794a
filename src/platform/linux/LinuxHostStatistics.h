#pragma once
#include "platform/HostStatistics.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The host's counters from procfs and statvfs:
// - processor time from the first line of `stat`: user; nice; system + irq + softirq + steal;
//   idle + iowait (guest time is already inside user and nice);
// - memory in use from `meminfo` as MemTotal - MemAvailable, swap from SwapTotal and SwapFree,
//   installed memory from MemTotal;
// - memory pressure from `pressure/memory`: a "full" 10-second average of 10 % or more is
//   critical, a "some" one of 10 % or more a warning, anything else normal (kernels without
//   pressure stall information always read normal);
// - the startup volume from statvfs: the blocks available to unprivileged users and the total;
// - uptime from the first number of `uptime`.
class LinuxHostStatistics : public HostStatistics {
public:
    // `procRoot` is the procfs folder, `volume` a path on the startup volume.
    explicit LinuxHostStatistics(QString procRoot = QStringLiteral("/proc"),
                                 QString volume = QStringLiteral("/"));

    std::optional<CpuTicks> cpuLoad() override;
    std::optional<VolumeCapacity> startupVolume() override;
    std::optional<SwapUsage> swapUsage() override;
    std::optional<uint64_t> usedMemory() override;
    int32_t memoryPressureLevel() override;
    std::optional<uint64_t> physicalMemory() override;
    std::optional<double> uptime() override;

    // The parsers on file contents; exposed for tests of malformed text.
    static std::optional<CpuTicks> parseStat(const QByteArray& text);
    static int32_t parsePressure(const QByteArray& text);

private:
    std::optional<QByteArray> read(const char* name) const;

    QString procRoot_;
    QString volume_;
};

} // namespace platform
