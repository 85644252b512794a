#pragma once
// Decides every 10 seconds whether unattended work is running that should keep the machine
// awake: an agent that wrote a session transcript in the last two minutes, one of the person's
// processes that holds the machine awake itself, a process whose command line contains a watch
// pattern, or a process the person picked by name. While anything is found the engine's agent
// hold stays on; once nothing has been found for 180 seconds the hold goes and, unless the
// agents' own hooks report the end, one "finished" notification names what ran.
//
// State lives on the main thread; the looking runs on the thread pool.

#include "jobs/AgentHooks.h"
#include "platform/OffMainThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <set>

class AwakeEngine;
class Notifier;
class QTimer;

namespace platform {
class Defaults;
struct ProcessPass;
} // namespace platform

class AgentWatcher : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    struct PeakSample {
        double ram = 0;             // memory in use, GB
        std::optional<double> temp; // CPU temperature, degrees
    };

    // Reads "watchEnabled", "watchPatterns" and "watchPicked" from `defaults`, where they are
    // also saved. Starts nothing. `clock` gives the current time (the system clock when empty).
    AgentWatcher(AwakeEngine& engine, Notifier& notifier, platform::Defaults& defaults,
                 Clock clock = {}, QObject* parent = nullptr);
    // The same over the app's standard defaults store and the system clock.
    AgentWatcher(AwakeEngine& engine, Notifier& notifier, QObject* parent = nullptr);
    ~AgentWatcher() override;

    // A pass every 10 seconds, and one at once. Nothing while the process runs inert.
    void start();
    // One pass: looks off the main thread, then applies what it found here. Passes may
    // overlap; each applies its own result when it ends.
    void tickNow();

    // Whether found work keeps the machine awake. Saved, then a pass, on every set.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Command-line fragments that mark a process as an agent. Saved on every set.
    const QStringList& patterns() const { return patterns_; }
    void setPatterns(const QStringList& patterns);
    // Process names the person picked to count as agents. Saved, then a pass, on every set.
    const QStringList& pickedProcesses() const { return pickedProcesses_; }
    void setPickedProcesses(const QStringList& names);

    // While in the future every pass is dropped and the agent hold stays off.
    const std::optional<QDateTime>& snoozeUntil() const { return snoozeUntil_; }
    void setSnoozeUntil(const std::optional<QDateTime>& until);
    // What the last pass that found something found; kept through the grace period.
    const QStringList& matches() const { return matches_; }
    void setMatches(const QStringList& matches);
    // When the hold will be let go; only while it stays on with nothing found.
    const std::optional<QDateTime>& graceDeadline() const { return graceDeadline_; }
    void setGraceDeadline(const std::optional<QDateTime>& deadline);
    // When the current session began.
    const std::optional<QDateTime>& sessionStart() const { return sessionStart_; }
    void setSessionStart(const std::optional<QDateTime>& start);

    // Sampled on every pass that finds work, for the session's peaks; set by the app model.
    std::function<PeakSample()> peakSampler;
    // Reads the agents' hook states when a session ends, to know whether their own hooks
    // report the end; it reads their settings files, so it runs off the main thread. The live
    // installer's states when empty.
    std::function<AgentHooks::Status()> hookStatus;

    // The agent catalogue's default patterns.
    static const QStringList& defaultPatterns();
    // "<agent> · <place>" (or the bare agent) of every session with a transcript written in
    // the two minutes before `now`. Any thread.
    static QStringList activeSessionNames(const QDateTime& now);
    // What one pass keeps of each process it looked at, for the next: a process whose program
    // the table still knows unchanged is not read again. Safe to share between passes.
    class ScanMemo;
    static std::shared_ptr<ScanMemo> makeScanMemo();

    // Pattern labels and picked names found among the processes of a pass (none without a
    // pass), leaving out `ownPid`: picked names (lower-cased) in table order, then pattern
    // labels in pattern order, each once. A pattern is found in a process whose line (its
    // executable and command line, lower-cased) contains it, and a pattern of the catalogue's
    // also in a process that the agent recogniser names as its agent. With a memo, what it
    // holds of a process stands while the table's stamp of it stays.
    static QStringList scan(const std::shared_ptr<const platform::ProcessPass>& pass,
                            const QStringList& patterns, const std::set<QString>& picked,
                            int32_t ownPid, ScanMemo* memo = nullptr);
    // Whether every name belongs to Claude Code or Codex with our hook installed, so that
    // their own hooks report the end. False for no names.
    static bool hookCovered(const QStringList& names, const AgentHooks::Status& status);
    // Whether an executable is a program a person could pick: a file of its own. Left out: no
    // executable at all (a kernel thread, or one the table cannot read), and programs that
    // live in no file a person started, whose names mean nothing and change every run: an
    // anonymous memory file ("/memfd:…", as sandboxes and self-protecting runtimes execute
    // themselves from), shared memory ("/dev/shm/…"), and links that are no path at all. A
    // program replaced on disk while it runs (" (deleted)", as after an upgrade or an agent's
    // own update) is judged by the path it was started from, so it stays.
    static bool isPickable(const std::optional<QString>& executable);
    // Display names of the running programs, for the process picker, sorted ignoring case,
    // each once: neither this program, nor pid 1, nor the operating system's own programs, nor
    // the kernel's threads (children of its thread maker, pid 2), nor what `isPickable` leaves
    // out. Reads the system: never call it on the UI thread.
    static QStringList runningProcessNames();
    // Prints "PASS finished ping: ..." / "FAIL finished ping: ..." lines.
    static bool selfTestHookCover();

signals:
    void enabledChanged();
    void patternsChanged();
    void pickedProcessesChanged();
    void snoozeUntilChanged();
    void matchesChanged();
    void graceDeadlineChanged();
    void sessionStartChanged();
    // A pass's result was applied; for the pass that ends a session, once the finished
    // notification has been sent or left out.
    void passApplied();

private:
    static QStringList look(const QDateTime& now, const QStringList& patterns,
                            const std::set<QString>& picked, ScanMemo& memo);
    // What the finished notification of a session that ended would say.
    struct Finished {
        QStringList names;
        std::optional<double> duration;
        std::optional<double> peakRAM;
        std::optional<double> peakTemp;
    };

    void apply(const QStringList& found);
    void stopHolding();
    // Sends the finished notification unless the hooks cover every agent of the session, by
    // the newest hook states read so far; `ticket` is the reading's, `status` what it read.
    void finish(uint64_t ticket, const Finished& finished, const AgentHooks::Status& status);

    bool enabled_ = true;
    QStringList patterns_;
    QStringList pickedProcesses_;
    double sessionPeakRAM_ = 0;
    double sessionPeakTemp_ = 0;
    std::optional<QDateTime> snoozeUntil_;
    QStringList matches_;
    std::optional<QDateTime> graceDeadline_;
    platform::Defaults& defaults_;
    AwakeEngine& engine_;
    Notifier& notifier_;
    Clock clock_;
    QTimer* timer_ = nullptr;
    std::shared_ptr<ScanMemo> memo_; // shared with the passes still running
    std::optional<QDateTime> lastSeen_;
    std::optional<QDateTime> sessionStart_;
    OffMainThread::Latest hookReadings_;
    std::optional<AgentHooks::Status> newestHooks_; // the newest reading applied
};
