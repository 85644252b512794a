#pragma once
// The Developer tab: the Running card when the snapshot has a developer part, the jobs, and a
// quiet line while there is nothing at all to show.

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelRunningModel.h"

#include <optional>
#include <QString>

struct DeveloperTabModel {
    std::optional<PanelRunningModel> running; // absent without a snapshot or developer part
    QString jobsTitle = QStringLiteral("Jobs");
    std::optional<QString> quiet;

    bool operator==(const DeveloperTabModel&) const = default;

    // `anyJob` is whether the job registry has a visible job.
    static DeveloperTabModel make(const std::optional<MachineStatus>& status, bool anyJob);
};
