#pragma once
// An agent's progress file that says it is blocked becomes an exact job that waits on the
// person. A plan that is not blocked gives no job at all.

#include "jobs/JobDetector.h"

#include <functional>
#include <optional>
#include <QString>
#include <vector>

class AgentPlanDetector : public JobDetector {
public:
    // One agent worktree with a readable progress file.
    struct Plan {
        QString key;   // the workload's identity
        QString title; // display title
        QString root;  // root folder of the worktree
        bool blocked = false;
        std::optional<QString> next; // the plan's next step, as the file states it

        bool operator==(const Plan&) const = default;
    };

    using Plans = std::function<std::vector<Plan>()>;

    explicit AgentPlanDetector(Plans plans) : plans_(std::move(plans)) {}

    QString name() const override { return QStringLiteral("exact:agent-plan"); }
    bool isExact() const override { return true; }

    // Removals of plan jobs no longer blocked, then a new job per newly blocked plan; a job
    // already in the table stands as it was first reported.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

private:
    Plans plans_;
};
