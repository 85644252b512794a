/*
 * Turns the sampler's workloads into what the agent job detectors read: `of` keeps the agent
 * workloads that do not hold the program's own process, and `plans` and `groups` map each kept
 * workload to a detector record. Both take their titles from `title`, and groups take their start
 * from `startedAt`. Every function here keeps no state, so each call reads the git files, progress
 * files and process start times afresh.
 */
#include "app/AgentWorkloads.h"

#include "process/ProcInfo.h"
#include "workspace/AgentStatusReader.h"
#include "workspace/Checkout.h"
#include "workspace/WorktreeLocator.h"

#include <algorithm>

namespace AgentWorkloads {

std::vector<Workload> of(const std::vector<Workload>& workloads, int32_t ownPID) {
    std::vector<Workload> result;
    for (const Workload& w : workloads) {
        if (!w.hasAgent) continue;
        if (std::find(w.pids.begin(), w.pids.end(), ownPID) != w.pids.end()) continue;
        result.push_back(w);
    }
    return result;
}

QString title(const Workload& workload) {
    if (!workload.root) return workload.title;
    // A linked worktree's ".git" is a file naming its git folder; a main checkout's is a folder,
    // which gives no pointer and keeps the workload's own title.
    const QString& root = *workload.root;
    const auto gitFolder = WorktreeLocator::gitdir(root + QStringLiteral("/.git"), root);
    if (!gitFolder) return workload.title;
    const auto branch = Checkout::branch(*gitFolder + QStringLiteral("/HEAD"), true);
    return branch ? *branch : workload.title;
}

std::optional<QDateTime> startedAt(const std::vector<int32_t>& pids) {
    std::optional<QDateTime> earliest;
    for (int32_t pid : pids) {
        const auto start = ProcInfo::startTime(pid);
        // For pids whose starts read 10:00, unreadable and 09:30, the result is 09:30.
        if (start && (!earliest || *start < *earliest)) earliest = start;
    }
    return earliest;
}

std::vector<AgentPlanDetector::Plan> plans(const std::vector<Workload>& agentWorkloads) {
    std::vector<AgentPlanDetector::Plan> result;
    for (const Workload& w : agentWorkloads) {
        if (!w.root) continue;
        const AgentStatusReader::FileState file = AgentStatusReader::state(*w.root);
        const WorktreeProgress* progress = file.progress();
        if (!progress) continue;
        // A plan with zero steps never counts as all ticked, so a "blocked" state keeps it
        // blocked; with 3 of 3 done it is not blocked.
        const bool allTicked = progress->total >= 1 && progress->done == progress->total;
        AgentPlanDetector::Plan plan;
        plan.key = w.key();
        plan.title = title(w);
        plan.root = *w.root;
        plan.blocked = progress->state == u"blocked" && !allTicked;
        plan.next = progress->next;
        result.push_back(std::move(plan));
    }
    return result;
}

std::vector<AgentFactsDetector::Group> groups(const std::vector<Workload>& agentWorkloads) {
    std::vector<AgentFactsDetector::Group> result;
    for (const Workload& w : agentWorkloads) {
        AgentFactsDetector::Group group;
        group.key = w.key();
        group.title = title(w);
        // The root is copied as an optional, so a workload without a root still forms a group.
        group.root = w.root;
        group.cpu = w.cpu;
        group.gb = w.gb;
        group.startedAt = startedAt(w.pids);
        result.push_back(std::move(group));
    }
    return result;
}

bool offerExact(const AgentHooks::Status& hooks) {
    // Negates anyInstalled, so a status with no agent installed, including one where every agent
    // is absent, offers the exact hooks.
    return !hooks.anyInstalled();
}

} // namespace AgentWorkloads
