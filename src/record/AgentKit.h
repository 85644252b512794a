#pragma once
// The developer section of the snapshot: worktrees, repositories, dev servers, dirty counts,
// the machine's addresses and the CI runners and other long-running services.

#include "record/CheckoutDirty.h"
#include "record/DevServerInfo.h"
#include "record/RepoInfo.h"
#include "record/RunnerInfo.h"
#include "record/Wire.h"
#include "record/WorkloadInfo.h"

struct AgentKit {
    std::vector<WorkloadInfo> worktrees{}; // at most 16, in workload order
    std::vector<RepoInfo> repos{};
    bool canReap = false; // this machine accepts the reap request; always true from this program
    // The rest is always written by this program, possibly empty.
    std::optional<std::vector<DevServerInfo>> servers{}; // at most 30
    std::optional<std::map<QString, QString>> addr{};    // "lan", "ts", "tsName"
    std::optional<std::vector<CheckoutDirty>> checkoutDirty{};
    std::optional<bool> ready{}; // the scanner's first scan of servers and services is in
    std::optional<std::vector<RunnerInfo>> runners{};

    static auto fields() {
        return std::tuple{Wire::field("worktrees", &AgentKit::worktrees),
                          Wire::field("repos", &AgentKit::repos),
                          Wire::field("canReap", &AgentKit::canReap),
                          Wire::field("servers", &AgentKit::servers),
                          Wire::field("addr", &AgentKit::addr),
                          Wire::field("checkoutDirty", &AgentKit::checkoutDirty),
                          Wire::field("ready", &AgentKit::ready),
                          Wire::field("runners", &AgentKit::runners)};
    }
    TOLVENOR_WIRE_RECORD(AgentKit)
};
