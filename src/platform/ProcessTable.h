#pragma once
// The operating system's process table: what the kernel tells about each process.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// The identity record of a process (parent, owner, short name, start time).
struct ProcessIdentity {
    int32_t ppid = 0;
    uint32_t uid = 0;
    QString shortName;   // the kernel's short process name
    double startTime = 0; // seconds since 1970, with sub-second precision
    bool stopped = false; // stopped by a signal (SIGSTOP and the like)
};

// Running totals of a process's resource use.
struct ResourceUsage {
    uint64_t cpuTimeNs = 0;        // user plus system time
    uint64_t footprint = 0;        // physical memory footprint in bytes
    uint64_t diskBytes = 0;        // bytes read plus written over the process's life
    std::optional<uint64_t> energyNj; // energy counter in nanojoules, when the system has one
};

// One process as a sampling pass reads it: what the process sampler needs, read together.
struct ProcessReading {
    int32_t pid = 0;
    ResourceUsage usage;
    std::optional<int32_t> ppid;   // absent when the identity record could not be read
    std::optional<QString> shortName; // the kernel's short process name
    std::optional<double> age;     // seconds since the process started, on a clock that
                                   // does not step; absent when unreadable
    std::optional<QString> path;   // executable path
    std::optional<QString> cwd;    // working folder
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // Pids of the user-visible processes (kernel threads are left out).
    virtual std::vector<int32_t> pids() = 0;
    virtual std::optional<ProcessIdentity> identity(int32_t pid) = 0;
    virtual std::optional<QString> executablePath(int32_t pid) = 0;
    virtual std::optional<QString> workingFolder(int32_t pid) = 0;
    virtual std::optional<ResourceUsage> resourceUsage(int32_t pid) = 0;

    // Reads at most `limit` processes in one pass, in the order the table lists them.
    // Absent when the listing itself fails or lists nothing; a process whose resource usage
    // cannot be read (gone meanwhile) is left out; other missing facts stay absent. The
    // default goes through the single-fact calls above; a backend may do it faster.
    virtual std::optional<std::vector<ProcessReading>> readAll(size_t limit);

    // The table the program uses: the Linux one unless a test installed another.
    static ProcessTable& current();
    // Installs a replacement (tests); nullptr restores the real one. Not owned.
    static void install(ProcessTable* table);
};

} // namespace platform
