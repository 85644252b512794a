#pragma once
// One agent worktree and the processes working in it.

#include "record/ProcGroup.h"
#include "record/ServerInfo.h"
#include "record/Wire.h"
#include "record/WorkProgress.h"

struct WorkloadInfo {
    QString title{}; // the worktree's name
    QString kind{};  // always "worktree"
    qint64 cpu = 0;  // percent of one core, truncated
    double gb = 0;   // GiB, to 0.1
    qint64 procs = 0;
    QString lead{}; // its busiest process
    bool agent = false;
    std::optional<qint64> quietMin{};  // minutes quiet after real work
    std::optional<qint64> activeMin{}; // minutes since an agent was last active in its root
    std::optional<bool> leftover{};    // only ever true
    std::optional<bool> stopped{};     // only ever true
    std::optional<WorkProgress> progress{};
    std::optional<QString> branch{}; // a detached HEAD gives the short commit id
    std::optional<QString> project{};
    std::optional<QString> status{};                  // "ok", "none" or "unreadable"
    std::optional<bool> gone{};                       // only ever true: the root folder was deleted
    std::optional<std::vector<ProcGroup>> groups{};   // at most 8
    std::optional<std::vector<ServerInfo>> servers{}; // at most 8

    static auto fields() {
        return std::tuple{Wire::field("title", &WorkloadInfo::title),
                          Wire::field("kind", &WorkloadInfo::kind),
                          Wire::field("cpu", &WorkloadInfo::cpu),
                          Wire::field("gb", &WorkloadInfo::gb),
                          Wire::field("procs", &WorkloadInfo::procs),
                          Wire::field("lead", &WorkloadInfo::lead),
                          Wire::field("agent", &WorkloadInfo::agent),
                          Wire::field("quietMin", &WorkloadInfo::quietMin),
                          Wire::field("activeMin", &WorkloadInfo::activeMin),
                          Wire::field("leftover", &WorkloadInfo::leftover),
                          Wire::field("stopped", &WorkloadInfo::stopped),
                          Wire::field("progress", &WorkloadInfo::progress),
                          Wire::field("branch", &WorkloadInfo::branch),
                          Wire::field("project", &WorkloadInfo::project),
                          Wire::field("status", &WorkloadInfo::status),
                          Wire::field("gone", &WorkloadInfo::gone),
                          Wire::field("groups", &WorkloadInfo::groups),
                          Wire::field("servers", &WorkloadInfo::servers)};
    }
    TOLVENOR_WIRE_RECORD(WorkloadInfo)
};
