/*
 * Builds the Running card from the agent kit. RunningGrouping splits the kit's servers into
 * checkout groups and its runners into folded background groups, and each of these becomes a row
 * model.
 */
#include "ui/panel/model/PanelRunningModel.h"

#include "record/MachineStatus.h"
#include "workspace/RunningGrouping.h"

PanelRunningModel PanelRunningModel::make(const AgentKit& kit) {
    PanelRunningModel m;
    // RunningGrouping::servers reads a MachineStatus, so the kit is wrapped in an otherwise empty
    // one.
    MachineStatus status;
    status.agentkit = kit;
    const std::vector<DevServerInfo> servers = RunningGrouping::servers(status);
    const std::vector<RunnerInfo> runners = kit.runners.value_or(std::vector<RunnerInfo>{});
    // Runners are counted before folding, so three like runners shown as one "×3" row add 3 to the
    // count.
    m.count = qint64(servers.size() + runners.size());
    for (const DevServerInfo& s : servers)
        if (s.strain()) m.strained = true;
    for (const CheckoutGroup& g : RunningGrouping::checkoutGroups(servers)) {
        Group group{g.title(), {}};
        for (const DevServerInfo& s : g.servers)
            group.rows.push_back(PanelServerRowModel::make(s));
        m.groups.push_back(std::move(group));
    }
    for (const BackgroundGroup& g : RunningGrouping::backgroundGroups(runners))
        m.background.push_back(PanelServiceRowModel::make(g.service, g.count));
    return m;
}
