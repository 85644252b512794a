#pragma once
// The operating system's process table: what the kernel tells about each process.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace platform {

// The identity record of a process (parent, owner, short name, start time).
struct ProcessIdentity {
    int32_t ppid = 0;
    uint32_t uid = 0;
    QString shortName;    // the kernel's short process name
    double startTime = 0; // seconds since 1970, with sub-second precision
    bool stopped = false; // stopped by a signal (SIGSTOP and the like)
};

// Running totals of a process's resource use.
struct ResourceUsage {
    uint64_t cpuTimeNs = 0;           // user plus system time
    uint64_t footprint = 0;           // physical memory footprint in bytes
    uint64_t diskBytes = 0;           // bytes read plus written over the process's life
    std::optional<uint64_t> energyNj; // energy counter in nanojoules, when the system has one
};

// One process as a sampling pass reads it: what the process sampler needs, read together.
struct ProcessReading {
    int32_t pid = 0;
    ResourceUsage usage;
    std::optional<int32_t> ppid;      // absent when the identity record could not be read
    std::optional<QString> shortName; // the kernel's short process name
    std::optional<double> age;        // seconds since the process started, on a clock that
                                      // does not step; absent when unreadable
    std::optional<QString> path;      // executable path
    std::optional<QString> cwd;       // working folder
    std::optional<uint32_t> uid;      // the owner
    std::optional<double> startTime;  // seconds since 1970
    // The full command line as a process lister prints it: the arguments joined by spaces,
    // "[<short name>]" when there are none. What is shown, redacted or sent.
    std::optional<QString> command;
    // The same arguments as the process has them, the program first: a path that holds a
    // space is one argument here and two words in `command`. Empty when the process has none;
    // absent where the table cannot tell them apart (readers then split `command`).
    std::optional<QStringList> arguments;
    bool stopped = false; // stopped by a signal
    // Whether the command line is longer than the table keeps of it. `command` and `arguments`
    // then hold its start, with `ProcessTable::cutMark()` in place of what is left out: the
    // argument the cut falls inside goes whole, or, where it holds words apart by spaces (a
    // script handed to a shell), its last word that the cut reached goes; no part of a word is
    // ever kept. What a reader looks for anywhere in the line it finds in
    // `ProcessTable::wholeCommand`.
    bool commandCut = false;
    // Which reading of the process's program this is: the table gives a new stamp each time it
    // reads a process's executable path, short name and arguments anew, and the same stamp
    // while it knows them unchanged, so that a reader may keep what it worked out from them
    // for as long as the stamp of that pid stays. 0 where the table cannot tell (never kept).
    uint64_t programStamp = 0;
};

// A command line read whole, as `ProcessReading::command` and `arguments` would hold it uncut.
struct WholeCommand {
    QString command;
    QStringList arguments; // only where asked for
};

// One pass over the table, shared by every reader that asks around the same time.
struct ProcessPass {
    std::vector<ProcessReading> processes;         // in the order the table lists them
    std::chrono::steady_clock::time_point takenAt; // when the reading began

    // The reading of `pid`, or null when the pass does not hold it.
    const ProcessReading* find(int32_t pid) const;
    double ageSeconds() const;

    // A pass over the given readings (a table of a test's own).
    static std::shared_ptr<const ProcessPass> of(std::vector<ProcessReading> processes);

private:
    friend class ProcessTable;
    void buildIndex();
    std::unordered_map<int32_t, size_t> index_;
};

class ProcessTable {
public:
    ProcessTable() = default;
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;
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
    // The command line of one process read now, as `ProcessReading::command` gives it;
    // absent when the process is gone. The default knows no command lines.
    virtual std::optional<QString> commandLine(int32_t pid);
    // Reads the whole command line of `pid` into `into` (its arguments too with `arguments`
    // set), while the process still runs the program this table stamped `programStamp`; false
    // when it is gone or a new program runs under the pid since, and `into` then holds nothing
    // to go by. For the readers that look for something anywhere in a line the table cut, who
    // keep only what they found; one that reads many lines passes the same `into` each time,
    // whose room serves them all. Reads the system: never call it on the UI thread. The default
    // knows none.
    virtual bool wholeCommand(int32_t pid, uint64_t programStamp, WholeCommand& into,
                              bool arguments = false);
    // "…": what a cut command line ends with, in place of what is left out.
    static const QString& cutMark();

    // The sampler reads the whole table every 15 seconds; a pass this young is what the other
    // readers of the table take instead of walking it again.
    static constexpr double sharedPassAge = 16.0;
    // At most this many processes are read in one pass.
    static constexpr size_t passLimit = 16384;

    // The newest pass, when it began at most `maxAgeSeconds` before this call; otherwise a new
    // one (callers that ask together share it). Null when the table cannot be listed. Reads
    // the system: never call it on the UI thread.
    std::shared_ptr<const ProcessPass> pass(double maxAgeSeconds = sharedPassAge);
    // The newest pass whatever its age, null before the first; reads nothing, so the UI
    // thread may ask.
    std::shared_ptr<const ProcessPass> latest() const;
    // The identity of `pid` from the newest pass while it is young and holds the pid, else
    // read now. For rules that classify processes; code about to signal a process reads it
    // now instead (`identity`), since a pid can be reused within a tick.
    std::optional<ProcessIdentity> recentIdentity(int32_t pid);

    // The table the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ProcessTable& current();
    // Installs a replacement (tests); nullptr restores the real one. Not owned.
    static void install(ProcessTable* table);

protected:
    // A program stamp never given before, by this table or any other.
    static uint64_t newProgramStamp();
    // Drops the newest pass, so that the next reader reads the table again (a test's table
    // that changed).
    void forgetPasses();

private:
    mutable std::mutex latestMutex_; // held only to swap the pointer below
    std::shared_ptr<const ProcessPass> latest_;
    std::mutex passMutex_; // held for a whole pass, so that concurrent askers share one
};

} // namespace platform
