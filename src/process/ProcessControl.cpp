/*
 * Chooses which processes a stop or pause may touch, then signals them with identity checks at
 * each step. stopTargets checks a listed pid against its listing and may widen to a lone launcher
 * parent. It returns that subtree, and planStop and planPause add simulator handling on top.
 * terminate and signal send through a System whose functions read the live table, so tests can
 * pass their own, and every delivery repeats the identity check in deliver. runDetached moves such
 * work onto a pool of its own. selfTestStop tries the choice on a made-up table and the signalling
 * on a real sleep process.
 */
#include "process/ProcessControl.h"

#include "agents/AgentCatalog.h"
#include "platform/OffMainThread.h"
#include "platform/Paths.h"
#include "platform/PlatformFacts.h"
#include "platform/SelfTestOutput.h"
#include "process/ProcInfo.h"
#include "process/ProcTree.h"
#include "process/Shell.h"
#include "process/Tools.h"
#include "workspace/AgentStatusReader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How many launchers a stop may climb above the listed process.
constexpr int kMaxClimbs = 4;
// This is the pause between checks during a grace period, so a 5 s grace allows about 20 checks.
constexpr auto kPollInterval = std::chrono::milliseconds(250);

// Delivers `sig` to `pid` only while `stillSame` holds. The check and the delivery go through
// one process handle: if the checked process ends and its pid is reused in between, the
// signal goes nowhere instead of to the newcomer.
bool deliver(int32_t pid, int sig, const std::function<bool()>& stillSame) {
    // Pid 0 is refused because kill treats it as the caller's process group, pid 1 is init, and
    // the program's own pid is refused too.
    if (pid < 2 || pid == ProcInfo::ownPID()) return false;
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) {
        // ESRCH means the process is already gone, so there is nothing to signal.
        if (errno == ESRCH) return false;
        // No process handles here (an old kernel, no descriptors left): check and send as
        // close together as the plain call allows.
        return stillSame() && ::kill(pid, sig) == 0;
    }
    // stillSame runs after the handle is open, so a pass describes the process the handle names.
    // The signal then reaches that process even if its pid number is reused.
    const bool sent =
        stillSame() && ::syscall(SYS_pidfd_send_signal, int(fd), sig, nullptr, 0u) == 0;
    ::close(int(fd));
    return sent;
}

} // namespace

// Every function reads the live table through ProcInfo, and sends go through deliver's
// handle-based check.
ProcessControl::System ProcessControl::System::live() {
    System s;
    s.startTime = [](int32_t pid) { return ProcInfo::startTime(pid); };
    s.executablePath = [](int32_t pid) { return ProcInfo::executablePath(pid); };
    s.parent = [](int32_t pid) { return ProcInfo::parent(pid); };
    s.send = deliver;
    s.ownPID = ProcInfo::ownPID();
    return s;
}

bool ProcessControl::stoppable(const ProcRecord& record) {
    // A record without a readable path has nothing to compare against later, so it is never
    // stoppable. App-bundle processes, admin-scope system executables and the program's own names
    // are excluded as well.
    if (record.path.isEmpty()) return false;
    if (record.path.contains(QStringLiteral(".app/"))) return false;
    if (Paths::isSystem(record.path, Paths::SystemScope::admin)) return false;
    if (ProcInfo::ownNames().count(record.name)) return false;
    return true;
}

bool ProcessControl::isLauncher(const ProcRecord& record) {
    // An agent is the work itself, never a launcher of it.
    if (AgentCatalog::agentForExecutablePath(record.path)) return false;
    // lastIndexOf returns -1 when there is no slash, so mid(0) keeps the whole path as the file
    // name.
    const QString file = record.path.mid(record.path.lastIndexOf(u'/') + 1);
    const auto& tools = Tools::byExecutable();
    auto it = tools.find(file);
    if (it == tools.end()) return false;
    // Only runtimes and package managers count as launchers, not other known tools and not unknown
    // names.
    return it->second.category == Tools::Category::runtime ||
           it->second.category == Tools::Category::packageManager;
}

std::optional<std::vector<ProcessControl::StopTarget>>
ProcessControl::stopTargets(int32_t pid, const std::vector<Listed>& listed,
                            const std::map<int32_t, ProcRecord>& records,
                            const StartTimeFn& startTime, const PathFn& currentPath, int32_t ownPID,
                            const ParentFn& currentParent) {
    // Every refusal returns nullopt, which planStop and planPause pass on, so nothing is stopped.
    if (pid < 2 || pid == ownPID) return std::nullopt;

    auto entry =
        std::find_if(listed.begin(), listed.end(), [pid](const Listed& l) { return l.pid == pid; });
    if (entry == listed.end()) return std::nullopt;

    auto found = records.find(pid);
    if (found == records.end()) return std::nullopt;
    ProcRecord top = found->second;

    // A pid whose start time moved was reused by another process since it was listed.
    if (!entry->startedAt) return std::nullopt;
    // The live start time must equal the listed one exactly, and a gone process has none and fails
    // here.
    const auto started = startTime(pid);
    if (!started || *started != *entry->startedAt) return std::nullopt;

    const auto path = currentPath(pid);
    // The live path must equal the sampled path, so a process that has since run another program
    // is refused.
    if (!path || *path != top.path) return std::nullopt;
    if (!stoppable(top)) return std::nullopt;

    // Whether the table's parent link of a record still holds in the live process table.
    auto parentIsStill = [&currentParent](const ProcRecord& record) {
        // With no parent function, as in selfTestStop, every link is taken to hold.
        if (!currentParent) return true;
        const auto live = currentParent(record.pid);
        return live && *live == record.ppid;
    };

    // Widen to the launcher (a runtime or package manager running only this one thing in the
    // same project), so that the server does not come straight back through it.
    const ProcTree tree(records);
    // The added slash means the home folder itself does not qualify, only folders under it.
    const QString homePrefix = Paths::home() + u'/';
    // Each pass lifts top one level only if every test below holds. Any failed test ends the
    // climb, and at most kMaxClimbs levels are taken.
    for (int climb = 0; climb < kMaxClimbs; ++climb) {
        auto parentIt = records.find(top.ppid);
        if (parentIt == records.end()) break;
        const ProcRecord& parent = parentIt->second;
        if (parent.pid < 2 || parent.pid == ownPID) break;
        if (!stoppable(parent) || !isLauncher(parent)) break;
        const auto kids = tree.children(parent.pid);
        // A parent with two children, like node 140 over 141 and 142 in the self-test, runs more
        // than this one thing.
        if (kids.size() != 1 || kids.front().pid != top.pid) break;
        if (!parent.cwd || !top.cwd) break;
        if (!parent.cwd->startsWith(homePrefix)) break;
        // Appending '/' keeps ~/code/api2 from counting as inside ~/code/api.
        if (*top.cwd != *parent.cwd && !top.cwd->startsWith(*parent.cwd + u'/')) break;
        // This is tested before top moves up, so every climbed link still matches the live table.
        if (!parentIsStill(top)) break;
        top = parent;
    }

    std::vector<StopTarget> targets;
    // Members that fail the guards are skipped, but family still reaches their descendants, which
    // are judged on their own.
    for (const ProcRecord& record : tree.family(top.pid)) {
        if (record.pid < 2 || record.pid == ownPID || !stoppable(record)) continue;
        // Descendants must still sit under the same parent in the live table, while the top is
        // exempt.
        if (record.pid != top.pid && !parentIsStill(record)) continue;
        // The start time is read now and stored even when absent, and same() compares against it
        // later.
        targets.push_back({record.pid, record.path, startTime(record.pid)});
    }
    return targets;
}

std::optional<ProcessControl::StopPlan>
ProcessControl::planStop(int32_t pid, const std::vector<Listed>& listed,
                         const std::vector<Simulator>& simulators,
                         const std::map<int32_t, ProcRecord>& records, const System& system) {
    auto sim = std::find_if(simulators.begin(), simulators.end(),
                            [pid](const Simulator& s) { return s.pid == pid; });
    // A simulator with a device is shut down through that device instead of being signalled. One
    // without a device falls through to the normal checks.
    if (sim != simulators.end() && sim->device) return StopPlan{sim->device, {}};

    auto targets = stopTargets(pid, listed, records, system.startTime, system.executablePath,
                               system.ownPID, system.parent);
    if (!targets) return std::nullopt;
    return StopPlan{std::nullopt, std::move(*targets)};
}

std::optional<std::vector<ProcessControl::StopTarget>>
ProcessControl::planPause(int32_t pid, const std::vector<Listed>& listed,
                          const std::vector<Simulator>& simulators,
                          const std::map<int32_t, ProcRecord>& records, const System& system) {
    // A simulator is shut down or left alone, never frozen.
    if (std::any_of(simulators.begin(), simulators.end(),
                    [pid](const Simulator& s) { return s.pid == pid; }))
        return std::nullopt;
    return stopTargets(pid, listed, records, system.startTime, system.executablePath, system.ownPID,
                       system.parent);
}

// The path must match first, since a gone process fails the path read. Only then is the start time
// compared.
bool ProcessControl::same(const StopTarget& target, const System& system) {
    const auto path = system.executablePath(target.pid);
    if (!path || *path != target.path) return false;
    return system.startTime(target.pid) == target.started;
}

void ProcessControl::terminate(const std::vector<StopTarget>& targets, double grace,
                               const System& system) {
    // Last to first: descendants before their ancestors, the top last.
    std::vector<StopTarget> live;
    // Targets already gone or replaced are dropped once here. Reversing the family order puts
    // descendants before their ancestors.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (same(*it, system)) live.push_back(*it);

    for (const StopTarget& t : live)
        system.send(t.pid, SIGTERM, [&] { return same(t, system); });

    if (grace > 0) {
        using Clock = std::chrono::steady_clock;
        // grace is in seconds, so 1.5 becomes 1500 ms of steady-clock time, which wall-clock
        // changes do not move.
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(grace));
        // The wait ends early once no target passes same.
        while (Clock::now() < deadline && !live.empty()) {
            const bool anyLeft = std::any_of(live.begin(), live.end(),
                                             [&](const StopTarget& t) { return same(t, system); });
            if (!anyLeft) break;
            QThread::msleep(static_cast<unsigned long>(kPollInterval.count()));
        }
    }

    // SIGKILL is attempted for every entry kept above, and send's check drops those that exited,
    // so only holdouts die. With grace 0 or less this follows SIGTERM at once.
    for (const StopTarget& t : live)
        system.send(t.pid, SIGKILL, [&] { return same(t, system); });
}

void ProcessControl::signal(const std::vector<StopTarget>& targets, int sig, const System& system) {
    // There is no pre-filter or reordering: targets get sig in the given order, each guarded by
    // same.
    for (const StopTarget& t : targets)
        system.send(t.pid, sig, [&] { return same(t, system); });
}

void ProcessControl::shutdownSimulator(const QString& device) {
    Shell::run(QString::fromLatin1(PlatformFacts::xcrun),
               {QStringLiteral("simctl"), QStringLiteral("shutdown"), device}, false);
}

bool ProcessControl::reapAllowed(bool hasAgent, const std::optional<QString>& root) {
    // An agent blocks the reap, and having no root allows it. A readable progress file allows it
    // only once finished.
    if (hasAgent) return false;
    if (!root) return true;
    // A missing or unreadable progress file does not hold the reap back.
    const auto state = AgentStatusReader::state(*root);
    if (const WorktreeProgress* progress = state.progress()) return progress->finished();
    return true;
}

int ProcessControl::terminate(const std::vector<int32_t>& pids,
                              const std::map<int32_t, ProcRecord>& records, const System& system) {
    // This counts successful SIGTERM deliveries, and nothing here waits or sends SIGKILL.
    int sent = 0;
    for (int32_t pid : pids) {
        if (pid < 2 || pid == system.ownPID) continue;
        auto found = records.find(pid);
        if (found == records.end()) continue;
        const ProcRecord& record = found->second;
        // A process whose executable could not be read has no identity to check against.
        if (record.path.isEmpty()) continue;
        // Identity here is path plus parent link, because ProcRecord carries no start time.
        auto stillSame = [&] {
            const auto path = system.executablePath(pid);
            if (!path || *path != record.path) return false;
            const auto parent = system.parent(pid);
            return parent && *parent == record.ppid;
        };
        if (system.send(pid, SIGTERM, stillSame)) ++sent;
    }
    return sent;
}

void ProcessControl::runDetached(std::function<void()> work, std::function<void()> ending) {
    // A stop can wait out its whole grace period; on a pool of its own it never holds back
    // the sampler's readings on a machine with few cores.
    static QThreadPool& pool = OffMainThread::ownPool(4);
    OffMainThread::run(
        QCoreApplication::instance(), pool, OffMainThread::userInitiated, std::move(work),
        [ending = std::move(ending)](QCoreApplication*) {
            // A null ending is skipped.
            if (ending) ending();
        },
        [] {}, OffMainThread::AtEnd::start);
}

bool ProcessControl::selfTestStop() {
    const QString prefix = QStringLiteral("stop");
    const QString h = Paths::home();
    auto rec = [](int32_t pid, const char* name, const QString& path, int32_t ppid,
                  const QString& cwd) {
        return ProcRecord{
            .pid = pid, .ppid = ppid, .name = QString::fromLatin1(name), .path = path, .cwd = cwd};
    };
    const QString python = h + QStringLiteral("/code/api/.venv/bin/python3");
    const QString api = h + QStringLiteral("/code/api");
    const QString node = QStringLiteral("/opt/homebrew/bin/node");
    const QString web = h + QStringLiteral("/code/web");
    std::map<int32_t, ProcRecord> table;
    // The table holds a terminal and its shell in ~/code/api, a python chain 110, 111, 112, and a
    // ruby server. It also holds an unparented binary, a node parent with two children and an
    // app-bundle process, while own pid 999 has no record.
    for (ProcRecord r : {
             rec(100, "ghostty", QStringLiteral("/Applications/Ghostty.app/Contents/MacOS/ghostty"),
                 1, QStringLiteral("/")),
             rec(101, "zsh", QStringLiteral("/bin/zsh"), 100, api),
             rec(110, "python3", python, 101, api),
             rec(111, "python3", python, 110, api),
             rec(112, "python3", python, 111, api),
             rec(120, "ruby", h + QStringLiteral("/.rbenv/versions/3.3.0/bin/ruby"), 101,
                 h + QStringLiteral("/code/shop")),
             rec(130, "mysrv", h + QStringLiteral("/bin/mysrv"), 1,
                 h + QStringLiteral("/code/tool")),
             rec(140, "node", node, 101, web),
             rec(141, "node", node, 140, web),
             rec(142, "node", node, 140, web),
             rec(150, "Spotify", QStringLiteral("/Applications/Spotify.app/Contents/MacOS/Spotify"),
                 1, QStringLiteral("/")),
         })
        table[r.pid] = r;

    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    std::vector<Listed> listed;
    for (int32_t pid : {111, 120, 130, 141, 150})
        listed.push_back({pid, t0});
    constexpr int32_t own = 999;
    auto pathOf = [&table](int32_t pid) -> std::optional<QString> {
        auto it = table.find(pid);
        if (it == table.end()) return std::nullopt;
        return it->second.path;
    };
    // Every pid gets the same start time and there is no parent function, so the start passed in
    // decides identity.
    auto choose = [&](int32_t pid, const QDateTime& start) {
        return stopTargets(
            pid, listed, table, [start](int32_t) { return std::optional<QDateTime>(start); },
            pathOf, own);
    };
    auto sortedPids = [](const std::optional<std::vector<StopTarget>>& targets) {
        std::vector<int32_t> out;
        if (targets)
            for (const StopTarget& t : *targets)
                out.push_back(t.pid);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Pids are compared after sorting, so family order does not matter.
    auto gives = [&](int32_t pid, std::vector<int32_t> expected) {
        auto targets = choose(pid, t0);
        return targets && sortedPids(targets) == expected;
    };

    bool ok = true;
    ok &= SelfTestOutput::report(prefix,
                                 QStringLiteral("python server with its worker and its reloader"),
                                 gives(111, {110, 111, 112}));
    ok &= SelfTestOutput::report(prefix, QString::fromUtf8("rails server alone — never the shell"),
                                 gives(120, {120}));
    ok &= SelfTestOutput::report(prefix, QStringLiteral("unknown binary"), gives(130, {130}));
    ok &= SelfTestOutput::report(
        prefix, QStringLiteral("a runtime running two things is not climbed"), gives(141, {141}));
    ok &=
        SelfTestOutput::report(prefix, QStringLiteral("never an app's process"), !choose(150, t0));
    ok &= SelfTestOutput::report(prefix, QStringLiteral("never an unlisted pid"),
                                 !choose(112, t0) && !choose(101, t0));
    ok &= SelfTestOutput::report(prefix, QStringLiteral("a reused pid (later start) is refused"),
                                 !choose(111, t0.addSecs(30)));
    ok &= SelfTestOutput::report(prefix, QStringLiteral("never its own process"), !choose(own, t0));

    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
    if (!sleeper.waitForStarted(5000)) {
        SelfTestOutput::report(QString(), QStringLiteral("could not start sleeper"), false);
        return false;
    }
    const auto sleeperPid = static_cast<int32_t>(sleeper.processId());
    // The path as the kernel reports it (/bin may be a link into /usr/bin).
    const QString realPath = ProcInfo::executablePath(sleeperPid).value_or(QString());
    const auto realStart = ProcInfo::startTime(sleeperPid);

    // t0 is not the sleeper's real start, so same fails and nothing is sent. The sleeper should
    // still run 300 ms later.
    terminate({{sleeperPid, realPath, t0}}, 0);
    const bool stillRuns = !sleeper.waitForFinished(300) && sleeper.state() == QProcess::Running;
    ok &= SelfTestOutput::report(prefix, QStringLiteral("a stale identity is left alone"),
                                 !realPath.isEmpty() && stillRuns);

    // With the real identity SIGTERM is sent, and the 5 s grace ends early once the sleeper no
    // longer passes same.
    terminate({{sleeperPid, realPath, realStart}}, 5);
    const bool exited = sleeper.state() == QProcess::NotRunning || sleeper.waitForFinished(5000);
    ok &= SelfTestOutput::report(prefix, QStringLiteral("the real process was stopped"),
                                 realStart.has_value() && exited);

    // This kills a sleeper that survived, so no sleep process outlives the test.
    if (sleeper.state() != QProcess::NotRunning) {
        sleeper.kill();
        sleeper.waitForFinished(5000);
    }
    return ok;
}
