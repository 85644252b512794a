#include "app/AgentWorkloads.h"

#include "process/ProcInfo.h"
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
        if (start && (!earliest || *start < *earliest)) earliest = start;
    }
    return earliest;
}

} // namespace AgentWorkloads
