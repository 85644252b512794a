/*
 * Builds the Developer page model from an optional snapshot and the job list. Servers and runners
 * come only from a snapshot, but jobs appear even without one. Each part is set only when it is
 * non-empty. The quiet line appears only when all three parts are absent, and it says the computer
 * is still being read when there is no snapshot.
 */
#include "ui/window/pages/model/WindowDeveloperModel.h"

#include "workspace/RunningGrouping.h"

WindowDeveloperModel WindowDeveloperModel::make(const std::optional<MachineStatus>& status,
                                                const std::vector<Job>& jobs,
                                                const QDateTime& now) {
    WindowDeveloperModel m;
    if (status) {
        const std::vector<DevServerInfo> servers = RunningGrouping::servers(*status);
        if (!servers.empty())
            m.servers = Servers{{QStringLiteral("Servers"), qint64(servers.size())},
                                RunningGrouping::checkoutGroups(servers)};
        // A missing agentkit and a missing runner list both count as no runners.
        const std::vector<RunnerInfo> runners =
            status->agentkit ? status->agentkit->runners.value_or(std::vector<RunnerInfo>{})
                             : std::vector<RunnerInfo>{};
        if (!runners.empty()) {
            Card<PanelServiceRowModel> card{
                {QStringLiteral("Background"), qint64(runners.size())}, {}, backgroundInset};
            for (const BackgroundGroup& g : RunningGrouping::backgroundGroups(runners))
                card.rows.push_back(PanelServiceRowModel::make(g.service, g.count));
            m.background = std::move(card);
        }
    }
    if (!jobs.empty()) {
        Card<PanelJobRowModel> card{{QStringLiteral("Jobs"), qint64(jobs.size())}, {}, jobInset};
        for (const Job& job : jobs)
            card.rows.push_back(PanelJobRowModel::make(job, now));
        m.jobs = std::move(card);
    }
    if (!m.servers && !m.background && !m.jobs)
        m.quiet = status ? QStringLiteral("No agents, servers or runners right now")
                         : QStringLiteral("Reading this computer\u2026");
    return m;
}
