#pragma once
// The Running list of the panel and the main window, built from the snapshot alone so that
// both order, group and title it alike: dev servers grouped under the checkout they serve,
// then the background services with like ones folded into one row.

#include "record/MachineStatus.h"
#include "workspace/BackgroundGroup.h"
#include "workspace/CheckoutGroup.h"

#include <vector>

namespace RunningGrouping {

// The snapshot's dev servers in Running-list order: by project (none last), then the main
// checkout before worktrees, then by first port. Empty without a developer section.
std::vector<DevServerInfo> servers(const MachineStatus& status);

// Servers already in that order, cut into checkout groups; servers outside any repository
// group by folder.
std::vector<CheckoutGroup> checkoutGroups(const std::vector<DevServerInfo>& servers);

// Like services (same name, kind, starter and place, busy or not) fold into one row with summed
// memory and CPU and the longest uptime. CI runners never fold.
std::vector<BackgroundGroup> backgroundGroups(const std::vector<RunnerInfo>& runners);

} // namespace RunningGrouping
