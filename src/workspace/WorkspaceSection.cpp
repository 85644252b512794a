/*
 * Converts the workspace scanner's state and the snapshot's workloads into the AgentKit wire
 * record. The ProcessMonitor overload of agentKitPayload() takes the scanner, the quiet minutes
 * and the current time and passes them to the explicit overload. That overload builds worktrees
 * with worktreeInfo(), servers with devServerInfo() and runners with runnerInfo(); runnerInfo()
 * uses wire() for jobs. All of them share roundedMemory() for GiB, minutesSince() for times and
 * onlyTrue() for flags. worktreeInfo() also looks at each worktree's root folder for its branch,
 * project, progress file and whether it still exists.
 */
#include "workspace/WorkspaceSection.h"

#include "agents/AgentActivity.h"
#include "process/ProcessMonitor.h"
#include "workspace/AgentScanner.h"
#include "workspace/AgentStatusReader.h"
#include "workspace/Checkout.h"
#include "workspace/Minutes.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>

namespace WorkspaceSection {
namespace {

constexpr size_t kWorktreeCap = 16;
constexpr size_t kServerCap = 30;
constexpr size_t kDetailCap = 8;

std::optional<bool> onlyTrue(bool flag) {
    // False becomes empty rather than false, so the field is left out of the record.
    return flag ? std::optional<bool>(true) : std::nullopt;
}

std::optional<qint64> minutesSince(const std::optional<QDateTime>& then, const QDateTime& now) {
    if (!then) return std::nullopt;
    return Minutes::since(*then, now);
}

} // namespace

double roundedMemory(double gb) {
    // 1.25 becomes 12.5, rounds to 13 and gives 1.3; -1.25 gives -1.3.
    return std::round(gb * 10.0) / 10.0;
}

qint64 truncated(double value) {
    // Beyond ±2^63 (or not a number) the conversion itself would be undefined.
    if (!(std::fabs(value) < 9.2e18)) return 0;
    return qint64(std::trunc(value));
}

AgentKit agentKitPayload(const std::vector<Workload>& workloads, const ProcessMonitor& monitor) {
    return agentKitPayload(workloads, *monitor.scanner(), monitor.tracker().quietMinutes(),
                           QDateTime::currentDateTimeUtc());
}

AgentKit agentKitPayload(const std::vector<Workload>& workloads, const AgentScanner& scanner,
                         const std::map<QString, int>& quietMinutes, const QDateTime& now) {
    AgentKit kit;
    for (const Workload& w : workloads) {
        if (w.kind != Workload::Kind::worktree) continue;
        // Only worktree workloads count toward the cap of 16; the loop stops once the 16th has
        // been added.
        if (kit.worktrees.size() == kWorktreeCap) break;
        kit.worktrees.push_back(worktreeInfo(w, scanner, quietMinutes, now));
    }
    for (const WorktreeGit::RepoStatus& r : scanner.repos())
        kit.repos.push_back(
            RepoInfo{r.name, r.branch, r.ahead, r.behind, r.dirty, minutesSince(r.fetchedAt, now)});
    kit.canReap = true;

    std::vector<DevServerInfo> servers;
    const std::vector<DevServer>& found = scanner.devServers();
    // Takes the first 30 servers in the scanner's order and drops the rest.
    for (size_t i = 0; i < found.size() && i < kServerCap; ++i)
        servers.push_back(devServerInfo(found[i], scanner.httpsLinks(), now));
    kit.servers = std::move(servers);

    kit.addr = scanner.addresses();
    std::vector<CheckoutDirty> dirty;
    // Each checkout key is flattened into its project and checkout next to the count of changed
    // files.
    for (const auto& [key, count] : scanner.checkoutDirty())
        dirty.push_back(CheckoutDirty{key.project, key.checkout, count});
    kit.checkoutDirty = std::move(dirty);
    kit.ready = scanner.devScanDone();

    std::vector<RunnerInfo> runners;
    for (const BackgroundService& b : scanner.backgroundServices())
        runners.push_back(runnerInfo(b, now));
    kit.runners = std::move(runners);
    return kit;
}

WorkloadInfo worktreeInfo(const Workload& w, const AgentScanner& scanner,
                          const std::map<QString, int>& quietMinutes, const QDateTime& now) {
    WorkloadInfo info;
    info.title = w.title;
    info.kind = QStringLiteral("worktree");
    info.cpu = truncated(w.cpu);
    info.gb = roundedMemory(w.gb);
    info.procs = w.processes;
    info.lead = w.lead;
    info.agent = w.hasAgent;

    const QString key = w.key();
    if (const auto quiet = quietMinutes.find(key); quiet != quietMinutes.end())
        info.quietMin = quiet->second;

    const auto& details = scanner.worktreeDetails();
    if (const auto detail = details.find(key); detail != details.end()) {
        std::vector<ProcGroup> groups;
        // Keeps the first 8 groups and the first 8 servers, in the detail's order; group CPU is
        // truncated and memory rounded like the workload's.
        for (size_t i = 0; i < detail->second.groups.size() && i < kDetailCap; ++i) {
            const WorktreeDetail::Group& g = detail->second.groups[i];
            groups.push_back(ProcGroup{g.label, g.count, truncated(g.cpu), roundedMemory(g.gb)});
        }
        std::vector<ServerInfo> servers;
        for (size_t i = 0; i < detail->second.servers.size() && i < kDetailCap; ++i) {
            const WorktreeDetail::Server& s = detail->second.servers[i];
            servers.push_back(ServerInfo{s.label, s.port});
        }
        info.groups = std::move(groups);
        info.servers = std::move(servers);
    }

    const WorktreeProgress* progress = nullptr;
    AgentStatusReader::FileState file = AgentStatusReader::FileState::none();
    // Without a root folder, status, branch, project and progress all stay unset, and an agentless
    // workload counts as a leftover below.
    if (w.root) {
        const QString& root = *w.root;
        if (const auto active = AgentActivity::minutesSinceActive(root, now))
            info.activeMin = *active;
        info.branch = Checkout::branch(root);
        if (const auto checkout = Checkout::at(root)) info.project = checkout->project;
        // Set only when the folder no longer exists.
        info.gone = onlyTrue(!QFileInfo::exists(root));
        file = AgentStatusReader::state(root);
        progress = file.progress();
        if (progress) {
            info.status = QStringLiteral("ok");
            info.progress = progress->wire(now);
        } else {
            // Without readable progress the status reads "unreadable" when the file could not be
            // read, and "none" otherwise.
            info.status =
                file.isUnreadable() ? QStringLiteral("unreadable") : QStringLiteral("none");
        }
    }

    // Leftovers are what a finished (or silent) agent left behind and can be reaped; a stopped
    // worktree still has work open.
    if (!w.hasAgent) {
        bool leftover;
        // Traces: no progress gives leftover; state "done" gives leftover whatever the counts;
        // total 0 gives stopped; 5 of 5 gives leftover; 3 of 5 gives stopped.
        if (!progress)
            leftover = true;
        else if (progress->state == u"done")
            leftover = true;
        else if (progress->total < 1)
            leftover = false;
        else
            leftover = progress->done == progress->total;
        if (leftover)
            info.leftover = true;
        else
            info.stopped = true;
    }
    return info;
}

DevServerInfo devServerInfo(const DevServer& d, const std::map<int, QString>& httpsLinks,
                            const QDateTime& now) {
    DevServerInfo s;
    s.kind = d.kind;
    s.ports.assign(d.ports.begin(), d.ports.end());
    s.dir = d.dir;
    s.gb = roundedMemory(d.gb);
    s.cpu = truncated(d.cpu);
    s.project = d.project;
    s.checkout = d.checkout;
    s.branch = d.branch;
    s.subdir = d.subdir;
    s.upMin = minutesSince(d.startedAt, now);
    s.exposed = d.exposed;
    // Ports with links for 8081 only, listed as 3000 then 8081, give 8081's link; a server with no
    // linked port gets none.
    for (int port : d.ports) {
        if (const auto link = httpsLinks.find(port); link != httpsLinks.end()) {
            s.https = link->second;
            break;
        }
    }
    s.pid = d.pid;
    s.devClient = d.devClient;
    // The earlier memory is rounded like `gb`; the minute counts pass through unchanged and stay
    // absent when unset.
    if (d.gbWas) s.gbWas = roundedMemory(*d.gbWas);
    if (d.gbWasMin) s.gbWasMin = *d.gbWasMin;
    if (d.busyMin) s.busyMin = *d.busyMin;
    s.paused = onlyTrue(d.paused);
    return s;
}

RunnerInfo runnerInfo(const BackgroundService& b, const QDateTime& now) {
    RunnerInfo r;
    r.name = b.name;
    r.dir = b.dir;
    // Busy when either a job start time or a current job is known.
    r.busy = b.jobStartedAt.has_value() || b.job.has_value();
    r.gb = roundedMemory(b.gb);
    // A GitHub runner whose detail is "owner/repo" gets the root followed by "owner/repo"; other
    // kinds, or a runner without detail, get no repository.
    if (b.kind == u"GitHub" && b.detail) r.repo = gitHubRoot + *b.detail;
    r.upMin = minutesSince(b.startedAt, now);
    r.kind = b.kind;
    r.detail = b.detail;
    // Rounded here, not truncated: a runner idling at 0.6 % still shows 1 %.
    r.cpu = std::isfinite(b.cpu) && std::fabs(b.cpu) < 9.2e18 ? qint64(std::llround(b.cpu)) : 0;
    r.project = b.project;
    r.jobMin = minutesSince(b.jobStartedAt, now);
    r.step = b.step;
    r.jobProject = b.jobProject;
    r.by = b.by;
    r.byWhere = b.byWhere;
    r.byGone = onlyTrue(b.byGone);
    r.pid = b.pid;
    if (b.job) r.job = wire(*b.job, now);
    if (b.lastJob) r.lastJob = wire(*b.lastJob, now);
    return r;
}

RunnerJob wire(const RunnerJobs::Job& job, const QDateTime& now) {
    // Copies the job's fields as they are; only its start and end become minutes before `now`, and
    // absent times stay absent.
    RunnerJob out;
    out.name = job.name;
    out.workflow = job.workflow;
    out.branch = job.branch;
    out.pr = job.pr;
    out.run = job.run;
    out.event = job.event;
    out.startedMin = minutesSince(job.started, now);
    out.result = job.result;
    out.endedMin = minutesSince(job.ended, now);
    return out;
}

} // namespace WorkspaceSection
