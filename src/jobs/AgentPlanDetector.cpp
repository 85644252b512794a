/*
 * Reports agents whose plan is marked blocked as needs-you jobs, keyed "plan:" plus the plan key.
 * Each poll first drops the table's plan jobs whose plan is gone or no longer blocked. It then
 * adds a job only for a blocked plan not yet in the table, so an existing job is never refreshed.
 */
#include "jobs/AgentPlanDetector.h"

#include "jobs/JobTitles.h"

#include <set>

namespace {

const QString kPrefix = QStringLiteral("plan:");

} // namespace

std::vector<JobUpdate> AgentPlanDetector::poll(const QDateTime& now, const JobTable& jobs) {
    std::vector<Plan> blocked;
    // Without a plans callback nothing counts as blocked, and every plan job in the table is
    // removed.
    if (plans_)
        for (Plan& plan : plans_())
            if (plan.blocked) blocked.push_back(std::move(plan));
    std::set<QString> live;
    for (const Plan& plan : blocked)
        live.insert(kPrefix + plan.key);

    std::vector<JobUpdate> updates;
    for (const auto& [id, job] : jobs)
        if (id.startsWith(kPrefix) && !live.count(id)) updates.push_back(JobUpdate::remove(id));

    for (const Plan& plan : blocked) {
        const QString id = kPrefix + plan.key;
        // Already tracked: the start, since and note stay as first written, even if the plan's
        // next step has changed since.
        if (jobs.count(id)) continue;
        Job job;
        job.id = id;
        job.source = QStringLiteral("Agent");
        job.title = plan.title;
        job.detail = JobTitles::homeRelative(plan.root);
        job.kind = Job::Kind::agent;
        job.state = Job::needsYou(Job::Reason::blocked);
        job.startedAt = now;
        job.since = now;
        job.note = plan.next ? QStringLiteral("Its plan says blocked. Next: ") + *plan.next
                             : QStringLiteral("Its plan says blocked");
        // A root dedupes with the "path:" prefix, as in the facts detector, so a blocked plan and
        // an agent facts job for the same root share a key.
        job.dedupeKey = QStringLiteral("path:") + plan.root;
        job.priority = 2;
        job.detector = name();
        updates.push_back(JobUpdate::upsert(std::move(job)));
    }
    return updates;
}
