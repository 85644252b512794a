#pragma once
// Stopping, pausing, resuming and reaping processes. A signal is the one thing this program
// does that cannot be taken back, so every rule here is about reaching only the process that
// was meant: one the workspace scanner listed, still the very process it was (same executable,
// same start time, or same executable and parent when reaping), never an application bundle's
// process, a system program or this program. The process monitor calls these with its lists
// and table; the system calls are injectable so that tests can drive them.

#include "process/ProcRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

class ProcessControl {
public:
    // A process chosen for a stop or pause, with the identity it had when it was chosen.
    struct StopTarget {
        int32_t pid = 0;
        QString path;                     // executable path when chosen
        std::optional<QDateTime> started; // start time when chosen
        bool operator==(const StopTarget&) const = default;
    };

    // One process the workspace scanner lists (a dev server or a background service).
    struct Listed {
        int32_t pid = 0;
        std::optional<QDateTime> startedAt;
    };

    // A listed simulator: shut down through the simulator tool when it has a device, never
    // paused.
    struct Simulator {
        int32_t pid = 0;
        std::optional<QString> device;
    };

    // What a stop does once accepted: shut a simulator down, or signal the targets.
    struct StopPlan {
        std::optional<QString> simulatorDevice;
        std::vector<StopTarget> targets; // empty for a simulator shutdown
    };

    // The system calls the rules need. `send` delivers `sig` to `pid` only when `stillSame`
    // holds at the moment of sending, and answers whether the signal was delivered.
    struct System {
        std::function<std::optional<QDateTime>(int32_t)> startTime;
        std::function<std::optional<QString>(int32_t)> executablePath;
        std::function<std::optional<int32_t>(int32_t)> parent;
        std::function<bool(int32_t pid, int sig, const std::function<bool()>& stillSame)> send;
        int32_t ownPID = 0;

        // The real process table and the real signal delivery. The check and the delivery
        // go through one process handle, so a pid that ends and is reused between them
        // cannot receive the signal. Pids below 2 and our own pid are never signalled.
        static System live();
    };

    using StartTimeFn = std::function<std::optional<QDateTime>(int32_t)>;
    using PathFn = std::function<std::optional<QString>(int32_t)>;
    using ParentFn = std::function<std::optional<int32_t>(int32_t)>;

    // The processes a stop or pause of `pid` reaches: the listed process, widened to the
    // launcher that runs only it (at most four steps up) and everything below. Absent when
    // `pid` must not be touched; otherwise never empty and starting with the top.
    // With `currentParent`, the table's parent links are checked against the live ones too:
    // a launcher is climbed only while it is still the parent, and a family member whose
    // parent changed since the table was read (a pid reused by an unrelated process) is left
    // out.
    static std::optional<std::vector<StopTarget>>
    stopTargets(int32_t pid, const std::vector<Listed>& listed,
                const std::map<int32_t, ProcRecord>& records, const StartTimeFn& startTime,
                const PathFn& currentPath, int32_t ownPID, const ParentFn& currentParent = {});

    // The decisions of a stop and of a pause or resume, taken on the calling thread. Absent
    // when refused: nothing may then be signalled.
    static std::optional<StopPlan> planStop(int32_t pid, const std::vector<Listed>& listed,
                                            const std::vector<Simulator>& simulators,
                                            const std::map<int32_t, ProcRecord>& records,
                                            const System& system);
    static std::optional<std::vector<StopTarget>>
    planPause(int32_t pid, const std::vector<Listed>& listed,
              const std::vector<Simulator>& simulators,
              const std::map<int32_t, ProcRecord>& records, const System& system);

    // SIGTERM to every target still the process it was (descendants first, the top last),
    // up to `grace` seconds of waiting for them to leave, then SIGKILL to those that remain.
    // Blocks the calling thread: never call it on the main thread with a grace.
    static void terminate(const std::vector<StopTarget>& targets, double grace,
                          const System& system = System::live());

    // Sends `sig` to each target, in list order, that is still the process it was.
    static void signal(const std::vector<StopTarget>& targets, int sig,
                       const System& system = System::live());

    // Asks the simulator tool to shut the device down; its output and failure are ignored.
    static void shutdownSimulator(const QString& device);

    // Whether a worktree may be reaped: no agent in it, and its progress file (read from
    // `root` when there is one) does not say work is pending.
    static bool reapAllowed(bool hasAgent, const std::optional<QString>& root);

    // SIGTERM to each pid whose executable and parent still match its record; how many were
    // delivered. No grace and no SIGKILL.
    static int terminate(const std::vector<int32_t>& pids,
                         const std::map<int32_t, ProcRecord>& records,
                         const System& system = System::live());

    // Runs `work` on a pool thread, then `ending` on the main thread (whether or not the
    // object that asked still exists: `ending` checks that itself). The person asked for the
    // signals it sends, so a quit that comes before the work started still starts it within
    // the quit's wait (the ending is then skipped): a stop asked for just before Quit is sent.
    static void runDetached(std::function<void()> work, std::function<void()> ending);

    // Prints one "PASS stop: ..." / "FAIL stop: ..." line per case; true when all passed.
    static bool selfTestStop();

private:
    static bool stoppable(const ProcRecord& record);
    static bool isLauncher(const ProcRecord& record);
    static bool same(const StopTarget& target, const System& system);
};
