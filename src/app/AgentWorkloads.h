#pragma once
// What the job detectors are told about the agents' running work: the workloads in which an
// agent runs, their titles and their start times.

#include "jobs/AgentFactsDetector.h"
#include "jobs/AgentHooks.h"
#include "jobs/AgentPlanDetector.h"
#include "process/Workload.h"

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

namespace AgentWorkloads {

// The workloads in which an agent runs, in the given order, leaving out every one that holds
// `ownPID` (the program never reports its own work as an agent's).
std::vector<Workload> of(const std::vector<Workload>& workloads, int32_t ownPID);

// The title a job shows for an agent workload: the branch (or, detached, the short commit id)
// of the linked worktree it runs in; its own title for a main checkout, no root, or git files
// that cannot be read.
QString title(const Workload& workload);

// The earliest start among `pids`; processes whose start cannot be read are skipped. None when
// none can be read.
std::optional<QDateTime> startedAt(const std::vector<int32_t>& pids);

// One plan per agent workload that has a root and a readable progress file, in order. A plan
// is blocked when the agent says so and has not ticked every one of its steps.
std::vector<AgentPlanDetector::Plan> plans(const std::vector<Workload>& agentWorkloads);

// One group per agent workload, with or without a root, in order.
std::vector<AgentFactsDetector::Group> groups(const std::vector<Workload>& agentWorkloads);

// Whether the agent jobs should offer the exact hooks: no hook agent has them installed.
bool offerExact(const AgentHooks::Status& hooks);

} // namespace AgentWorkloads
