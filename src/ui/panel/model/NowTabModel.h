#pragma once
// The Now tab, top to bottom: the attention card, the jobs waiting for the person, the vitals
// (once there is a snapshot) and the apps that use the machine most, with a link to all of
// them when there are more than fit.

#include "jobs/Job.h"
#include "record/MachineStatus.h"

#include <optional>
#include <QString>
#include <vector>

struct NowTabModel {
    QString waitingTitle = QStringLiteral("Waiting for you");
    std::vector<Job> waiting; // in the registry's order; the list draws nothing when empty
    bool vitals = false;
    bool apps = false;
    QString appsTitle = QStringLiteral("Using it most");
    static constexpr int appsLimit = 3;
    std::optional<QString> allApps; // "All 4 apps"
    QString allAppsSymbol = QStringLiteral("chevron.right");

    bool operator==(const NowTabModel&) const = default;

    // `visible` is the job registry's visible list.
    static NowTabModel make(const std::optional<MachineStatus>& status,
                            const std::vector<Job>& visible);
};
