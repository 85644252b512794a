/*
 * Turns each agent workload reported by the groups callback into a facts-only agent job, keyed
 * "agent:" plus the workload key. Each poll first removes the table's agent jobs whose workload is
 * no longer reported, then upserts one job per current group. When a job is already in the table,
 * its start and since are kept, so only the usage fact, CPU and memory change. The offerExact
 * callback is read once per poll and decides whether every job of that poll offers exact agent
 * status. An empty callback is replaced by one that always offers.
 */
#include "jobs/AgentFactsDetector.h"

#include "jobs/JobTitles.h"

#include <set>

namespace {

const QString kPrefix = QStringLiteral("agent:");

} // namespace

AgentFactsDetector::AgentFactsDetector(Groups groups, OfferExact offerExact)
    : groups_(std::move(groups)) {
    setOfferExact(std::move(offerExact));
}

void AgentFactsDetector::setOfferExact(OfferExact offerExact) {
    offerExact_ = offerExact ? std::move(offerExact) : OfferExact([] { return true; });
}

std::vector<JobUpdate> AgentFactsDetector::poll(const QDateTime& now, const JobTable& jobs) {
    // An empty groups callback counts as no workloads, so every existing agent job is removed.
    const std::vector<Group> groups = groups_ ? groups_() : std::vector<Group>{};
    std::set<QString> live;
    for (const Group& group : groups)
        live.insert(kPrefix + group.key);

    std::vector<JobUpdate> updates;
    for (const auto& [id, job] : jobs)
        if (id.startsWith(kPrefix) && !live.count(id)) updates.push_back(JobUpdate::remove(id));

    const bool offer = offerExact_();
    for (const Group& group : groups) {
        Job job;
        job.id = kPrefix + group.key;
        job.source = QStringLiteral("Agent");
        job.title = group.title;
        if (group.root) job.detail = JobTitles::homeRelative(*group.root);
        job.kind = Job::Kind::agent;

        const auto stored = jobs.find(job.id);
        const Job* before = stored != jobs.end() ? &stored->second : nullptr;
        // The first sighting fixes the start and `since`; later polls only refresh the usage.
        job.startedAt = before ? before->startedAt : group.startedAt.value_or(now);
        job.since = before ? before->since : now;
        // Seconds run are measured from the kept start: a job whose start lies 300000 ms before
        // now reports 300.0.
        const double ran = double(job.startedAt.msecsTo(now)) / 1000.0;
        job.facts = {Job::Fact::usage(ran, group.cpu, group.gb)};
        job.cpu = group.cpu;
        job.gb = group.gb;
        if (offer) job.offer = Job::Offer::exactAgentStatus;
        // A job with a worktree root dedupes by "path:" plus the root, the same form the plan
        // detector uses. A job without a root dedupes by its workload key.
        job.dedupeKey = group.root ? QStringLiteral("path:") + *group.root
                                   : QStringLiteral("workload:") + group.key;
        job.priority = 1;
        job.detector = name();
        updates.push_back(JobUpdate::upsert(std::move(job)));
    }
    return updates;
}
