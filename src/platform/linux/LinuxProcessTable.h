#pragma once
#include "platform/ProcessTable.h"

namespace platform {

// The process table read from /proc.
class LinuxProcessTable : public ProcessTable {
public:
    std::vector<int32_t> pids() override;
    std::optional<ProcessIdentity> identity(int32_t pid) override;
    std::optional<QString> executablePath(int32_t pid) override;
    std::optional<QString> workingFolder(int32_t pid) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;

    // Parsed fields of /proc/<pid>/stat; exposed for tests of malformed lines.
    struct Stat {
        QString comm;
        char state = '?';
        int32_t ppid = 0;
        uint64_t flags = 0;
        uint64_t utime = 0, stime = 0; // clock ticks
        uint64_t starttime = 0;        // clock ticks after boot
    };
    static std::optional<Stat> parseStat(const QByteArray& text);
};

} // namespace platform
