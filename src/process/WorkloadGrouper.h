#pragma once
// Turns the sampled process table into workloads: by linked git worktree (found from the
// executable, the working folder or up to eleven ancestors), else by process name split by
// project folder; busiest first, every worktree and at most ten applications.

#include "process/ProcRecord.h"
#include "process/Workload.h"

#include <functional>
#include <optional>
#include <QString>
#include <vector>

namespace WorkloadGrouper {

// The root folder of the linked worktree that holds `folder`, or nothing (outside any
// checkout, or in a repository's main checkout).
using LinkedRoot = std::function<std::optional<QString>(const QString& folder)>;

// Groups with the shared worktree locator.
std::vector<Workload> group(const std::vector<ProcRecord>& records);

// Groups with the given locator (for measuring how often it is asked).
std::vector<Workload> group(const std::vector<ProcRecord>& records, const LinkedRoot& linkedRoot);

} // namespace WorkloadGrouper
