#pragma once
// Processes grouped by linked git worktree or by process name (split by project folder),
// with their summed figures: the record through which the rest of the program sees work.

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

struct Workload {
    enum class Kind { worktree, app };

    Kind kind = Kind::app;
    QString title;  // worktree folder name, or the shared process name
    double cpu = 0; // percent of one core, rounded to one decimal
    double gb = 0;  // summed footprint in GiB, not rounded
    int processes = 0;
    QString lead;              // name of the process that weighs most
    bool hasAgent = false;     // a known coding agent runs in it
    std::vector<int32_t> pids; // in the order met
    uint64_t io = 0;           // summed lifetime disk bytes
    int64_t signature = 0;     // hash of the sorted pids; stable within one run only
    double watts = 0;
    std::optional<QString> folder; // the project folder that split an app workload
    std::optional<QString> root;   // a worktree workload's root folder
    std::vector<QString> agents;   // agent ids found in it, sorted, each once

    bool operator==(const Workload&) const = default;

    // Identifies the workload from one reading to the next: "wt:<title>" or
    // "app:<title>[@<folder>]".
    QString key() const {
        QString k =
            (kind == Kind::worktree ? QStringLiteral("wt:") : QStringLiteral("app:")) + title;
        if (folder) k += u'@' + *folder;
        return k;
    }

    // How the workload is named when it is blamed for load or heat.
    QString culpritLabel() const;
};
