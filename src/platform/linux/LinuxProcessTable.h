#pragma once
#include "platform/linux/PackageEnergy.h"
#include "platform/ProcessTable.h"

#include <mutex>
#include <unordered_map>

namespace platform {

// The process table read from /proc.
class LinuxProcessTable : public ProcessTable {
public:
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
    // resident pages). The working folder and the owner are read on every pass: a folder
    // renamed above a process that waits changes its path without it running. A process of
    // the last pass is first read from its stat line, its folder link and its owner by path,
    // and most need nothing else. Whatever more a process needs is read relative to a handle
    // on its own folder, opened after that first line and read again through it, so that a
    // pid that dies and is reused mid-read cannot mix two processes there.
    std::optional<std::vector<ProcessReading>> readAll(size_t limit) override;
    std::optional<QString> commandLine(int32_t pid) override;
    // Read through a handle on the process's folder, and only while the stat line read after
    // the arguments still shows the program that was stamped (its start, name and where its
    // arguments lie).
    bool wholeCommand(int32_t pid, uint64_t programStamp, WholeCommand& into,
                      bool arguments = false) override;

    // A command line longer than this is cut (see `ProcessReading::commandCut`).
    static constexpr qsizetype maxCommandBytes = 4096;
    // What is kept of a longer command line, from its raw first bytes (at least
    // `maxCommandBytes` + 1 of them): the arguments that end before the cut whole; of the one
    // the cut falls in, the words that end before it (a word ends at a space or a line end);
    // then the cut mark.
    static QByteArray cutCommandLine(const QByteArray& start);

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
        bool commandCut = false;
        // What a process can only change while it runs: read again once its CPU time moves.
        uint64_t cpuTimeNs = 0;
        uint64_t diskBytes = 0;
        // The footprint, too, while the resident pages are as many as when it was read.
        uint64_t residentPages = 0;
        uint64_t footprint = 0;
        uint64_t programStamp = 0;
        std::optional<QString> cwd; // read on every pass; kept to share its text
        uint64_t pass = 0;          // the last pass that met the process
    };

    PackageEnergy energy_;
    std::mutex keptMutex_; // one pass at a time updates what is kept
    std::unordered_map<int32_t, Kept> kept_;
    uint64_t passes_ = 0; // under keptMutex_
};

} // namespace platform
