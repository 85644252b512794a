#include "ui/panel/model/DeveloperTabModel.h"

DeveloperTabModel DeveloperTabModel::make(const std::optional<MachineStatus>& status, bool anyJob) {
    DeveloperTabModel m;
    const bool developerPart = status && status->agentkit;
    if (developerPart) m.running = PanelRunningModel::make(*status->agentkit);
    // The app's own snapshots always carry a developer part, so the line shows only before
    // the first snapshot (or for one made elsewhere).
    if (!anyJob && !developerPart)
        m.quiet = QStringLiteral("No agents, servers or runners right now");
    return m;
}
