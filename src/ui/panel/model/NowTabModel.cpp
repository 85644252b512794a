#include "ui/panel/model/NowTabModel.h"

NowTabModel NowTabModel::make(const std::optional<MachineStatus>& status,
                              const std::vector<Job>& visible) {
    NowTabModel m;
    // Only jobs that wait for an answer, whatever the reason; facts-only jobs have no state.
    for (const Job& job : visible)
        if (Job::isNeedsYou(job.state)) m.waiting.push_back(job);
    if (!status) return m;
    m.vitals = true;
    const qint64 n = status->apps ? qint64(status->apps->size()) : 0;
    m.apps = n > 0;
    if (n > appsLimit) m.allApps = QStringLiteral("All %1 apps").arg(n);
    return m;
}
