#pragma once
#include "platform/linux/PackageEnergy.h"
#include "platform/ProcessTable.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace platform {

// The process table read from /proc.
class LinuxProcessTable : public ProcessTable {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LinuxProcessTable();
    // A table on another clock than the steady one: tests move time on.
    explicit LinuxProcessTable(Clock clock);

    // A kept working folder and owner are read again once they are this old, even for a
    // process that has not run since.
    static constexpr std::chrono::seconds workingFolderMaxAge{60};

    std::vector<int32_t> pids() override;
    std::optional<ProcessIdentity> identity(int32_t pid) override;
    std::optional<QString> executablePath(int32_t pid) override;
    std::optional<QString> workingFolder(int32_t pid) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;

    // One pass over /proc, reading only stat, statm, io, cmdline and the exe and cwd links.
    // The executable path and command line do not change while a process runs the
    // same program, so they are read once per process and kept between passes, known by pid,
    // start time, short name and where its arguments lie (an exec of the same program, `node`
    // into `node cli.js`, keeps the name but moves the arguments). Disk bytes and the
    // footprint are kept while the process has not run (and, for the footprint, holds as many
    // resident pages); the working folder and the owner too, for at most
    // `workingFolderMaxAge`. A process of the last pass is first read from its stat line by
    // path, and most need nothing else (bar that minute's folder and owner, also by path).
    // Whatever more a process needs is read relative to a handle on its own folder, opened
    // after that first line and read again through it, so that a pid that dies and is reused
    // mid-read cannot mix two processes there.
    std::optional<std::vector<ProcessReading>> readAll(size_t limit) override;
    std::optional<QString> commandLine(int32_t pid) override;

    // The command column from the raw cmdline bytes, as a process lister prints it: arguments
    // joined by spaces, newlines as spaces, other control characters shown as "?"; "[<short name>]"
    // when the process has no command line, with " <defunct>" after it for a zombie.
    static QString commandText(const QByteArray& cmdline, const QString& shortName,
                               bool zombie = false);
    // The arguments from the raw cmdline bytes, as the process has them. Trailing empty
    // arguments are dropped with the padding a process that retitled itself leaves.
    static QStringList argumentList(const QByteArray& cmdline);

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
    // Bytes read plus written from the text of /proc/<pid>/io; exposed for tests.
    static uint64_t parseDiskBytes(const QByteArray& text);

private:
    struct Kept {
        uint64_t startTicks = 0;
        QString shortName;
        uint64_t argStart = 0, argEnd = 0;
        std::optional<QString> path;
        QString command;
        QStringList arguments;
        // What a process can only change while it runs: read again once its CPU time moves.
        uint64_t cpuTimeNs = 0;
        uint64_t diskBytes = 0;
        // The footprint, too, while the resident pages are as many as when it was read.
        uint64_t residentPages = 0;
        uint64_t footprint = 0;
        // The same for the working folder and the owner, which are also read again once old.
        std::optional<QString> cwd;
        std::optional<uint32_t> uid;
        std::chrono::steady_clock::time_point folderReadAt;
    };

    Clock clock_;
    PackageEnergy energy_;
    std::mutex keptMutex_; // one pass at a time updates what is kept
    std::unordered_map<int32_t, Kept> kept_;
};

} // namespace platform
