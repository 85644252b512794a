#pragma once
// Turns one command from the phone, shaped like a path ("/hold/on", "/stop/4242"), into an
// operation on the model's services. Actions are compared whole and case-sensitively; nothing
// is trimmed and arguments are not percent-decoded. A malformed or unknown action changes
// nothing and is refused. Main thread only; it keeps no state of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <QString>
#include <vector>

class AgentWatcher;
class AwakeEngine;
class BatteryMonitor;
struct FileChangeInfo;
class Notifier;
class ProcessMonitor;
class QDateTime;
class QObject;
class Updater;

class CommandRouter {
public:
    // What the commands act on: the services, and the few things the model itself does. The
    // application model is one.
    class Host {
    public:
        using ChangesPublisher =
            std::function<void(const QString& key, const std::vector<FileChangeInfo>& changes)>;

        virtual AwakeEngine& engine() const = 0;
        virtual AgentWatcher& watcher() const = 0;
        virtual ProcessMonitor& process() const = 0;
        virtual Notifier& notifier() const = 0;
        virtual Updater& updater() const = 0;
        virtual BatteryMonitor& battery() const = 0;
        virtual void startLive() = 0;
        virtual void setAwake(bool on) = 0;
        virtual void setLastPong(const std::optional<QDateTime>& at) = 0;
        // Where a checkout's changed files go; empty while there is no cloud link.
        virtual ChangesPublisher changesPublisher() const = 0;
        // Writes the status record for the phone now, when a push is set up.
        virtual void pushLiveNow() = 0;
        // The context of the delayed pushes: a host that is gone by then pushes nothing.
        virtual QObject& asObject() = 0;

    protected:
        ~Host() = default;
    };

    // What the router asks of the process monitor. Each returns at once whether the monitor
    // took the request on; `then` runs on the main thread once the work is done.
    struct ProcessCommands {
        std::function<bool(int32_t pid, bool resume, std::function<void()> then)> pause;
        std::function<bool(int32_t pid, std::function<void()> then)> stop;
        std::function<bool(const QString& worktree)> reap;

        // The operations of `monitor` itself.
        static ProcessCommands of(ProcessMonitor& monitor);
    };

    // How long after a pause (or resume) and after a stop the phone gets a fresh status: long
    // enough for the process list to show the outcome.
    static constexpr int pausePushDelayMs = 2000;
    static constexpr int stopPushDelayMs = 4000;
    // How long "/sleep" snoozes the agent watcher.
    static constexpr int sleepSnoozeSeconds = 2700;

    // Over the host's own process monitor.
    explicit CommandRouter(Host& model);
    CommandRouter(Host& model, ProcessCommands process);

    // True when the action was recognised, well formed and carried out (for the process
    // commands: when the process monitor took it on).
    bool handle(const QString& action) const;

    // A hold's length in seconds: a plain decimal number (sign, fraction and exponent
    // allowed, nothing around it) above 0 and at most one day. Absent for anything else.
    static std::optional<double> holdSeconds(const QString& text);
    // A whole decimal number with an optional sign and nothing else, within 64 bits.
    static std::optional<int64_t> integer(const QString& text);
    // `integer` within a 32-bit process id.
    static std::optional<int32_t> pid(const QString& text);
    // A worktree name: not empty, every character a letter, a number or one of "-_.".
    static bool isWorktreeName(const QString& text);

private:
    // Ends the person's hold: the deadline first, so its timer never fires on a stale hold.
    void endManualHold() const;
    // The completion of a process command: a fresh status for the phone after `delayMs`.
    std::function<void()> pushAfter(int delayMs) const;

    Host& model_;
    ProcessCommands process_;
};
