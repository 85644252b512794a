// The agent facts and plan detectors over the groups and plans they are handed.

#include "jobs/AgentFactsDetector.h"
#include "jobs/AgentPlanDetector.h"
#include "jobs/JobRegistry.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// Fixed instant that the detectors' times are measured from; every expected start, `since` and
// duration below is an offset from it in seconds.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

using Group = AgentFactsDetector::Group;
using Plan = AgentPlanDetector::Plan;

// Gives the job that update i upserts; the two EXPECTs record whether the index ran past the end
// or the update was a removal instead of an upsert.
const Job& upserted(const std::vector<JobUpdate>& updates, size_t i) {
    EXPECT_LT(i, updates.size());
    const Job* job = updates.at(i).upserted();
    EXPECT_NE(job, nullptr);
    return *job;
}

} // namespace

TEST(AgentFactsDetector, ReportsUsageAndOfferAndCarriesTheStartOver) {
    TempHome home;
    // Fields in order: workload id, name, optional root folder, CPU percent, memory in GB and
    // optional start. The second group has neither a root nor a start.
    std::vector<Group> groups{{"wt:x", "storefront", home.file("code/storefront"), 3, 1.6, t0},
                              {"app:node", "node", std::nullopt, 0.4, 0.2, std::nullopt}};
    bool offer = true;
    // The second callable is read on each poll, so setting `offer` to false below changes what the
    // next poll attaches.
    AgentFactsDetector detector([&] { return groups; }, [&] { return offer; });

    // 7500 s after the start is 7200 + 300, which the fact line shows as 2h 5m; CPU 3 and 1.6 GB
    // are printed as given.
    auto updates = detector.poll(t0.addSecs(7500), {});
    ASSERT_EQ(updates.size(), 2u);
    const Job& first = upserted(updates, 0);
    EXPECT_EQ(first.id, "agent:wt:x");
    EXPECT_EQ(first.source, "Agent");
    EXPECT_EQ(first.detail, "~/code/storefront");
    EXPECT_EQ(first.dedupeKey, "path:" + home.file("code/storefront"));
    ASSERT_EQ(first.facts.size(), 1u);
    EXPECT_EQ(first.facts[0].text, "Running 2h 5m · CPU 3% · 1.6 GB");
    EXPECT_EQ(first.offer, Job::Offer::exactAgentStatus);
    EXPECT_FALSE(first.state);
    // Facts jobs sit at priority 1 and carry no state; the plan jobs in the last test have
    // priority 2.
    EXPECT_EQ(first.priority, 1);
    EXPECT_EQ(first.detector, "facts:agents");
    EXPECT_EQ(first.startedAt, t0);
    EXPECT_EQ(first.since, t0.addSecs(7500));

    // Without a root: keyed by the workload, no folder shown, seen first now.
    const Job& second = upserted(updates, 1);
    EXPECT_EQ(second.dedupeKey, "workload:app:node");
    EXPECT_FALSE(second.detail);
    // A group without a start takes the time of the poll that first sees it, here t0 + 7500.
    EXPECT_EQ(second.startedAt, t0.addSecs(7500));

    // Five minutes later the start and `since` come from the table; hooks now installed.
    JobRegistry registry;
    registry.apply(updates, false);
    offer = false;
    // Now the table holds the first poll's jobs, so the second group keeps its start of t0 + 7500:
    // 7800 - 7500 = 300 s reads as 5m, and CPU 0.4 shows as 0%.
    updates = detector.poll(t0.addSecs(7800), registry.jobs());
    const Job& later = upserted(updates, 1);
    EXPECT_EQ(later.facts[0].text, "Running 5m · CPU 0% · 0.2 GB");
    EXPECT_EQ(later.since, t0.addSecs(7500));
    EXPECT_FALSE(later.offer);
}

TEST(AgentFactsDetector, RemovesAgentJobsWhoseWorkloadIsGone) {
    std::vector<Group> groups{{"wt:a", "a", std::nullopt, 1, 1, t0}};
    AgentFactsDetector detector([&] { return groups; });
    JobTable table;
    // Only ids with the "agent:" prefix belong to this detector: the "plan:" and "claude:" ids
    // must survive, while even the bare "agent:" counts as a workload that is gone.
    for (const char* id : {"agent:wt:a", "agent:wt:b", "agent:", "plan:wt:b", "claude:s"}) {
        Job job;
        job.id = id;
        table[id] = job;
    }
    const auto updates = detector.poll(t0, table);
    // Removals come first, in the table's key order ("agent:" before "agent:wt:b"), and then the
    // upsert for the one workload still present.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(*updates[0].removed(), "agent:");
    EXPECT_EQ(*updates[1].removed(), "agent:wt:b");
    EXPECT_EQ(upserted(updates, 2).id, "agent:wt:a");

    groups.clear();
    // The table was not updated from the first poll, so "agent:wt:a" is still in it and is removed
    // along with the other two.
    const auto none = detector.poll(t0, table);
    EXPECT_EQ(none.size(), 3u); // every "agent:" id goes
    for (const JobUpdate& u : none)
        EXPECT_TRUE(u.removed());
}

TEST(AgentPlanDetector, BlockedPlanWaitsOnThePersonUntilItIsNoLonger) {
    TempHome home;
    const QString root = home.file("code/storefront");
    // Fields: workload id, name, root, blocked flag and optional next step. Only the blocked plan
    // yields a job; the other one produces no update at all.
    std::vector<Plan> plans{{"wt:x", "feature", root, true, QStringLiteral("write the tests")},
                            {"wt:y", "other", home.file("code/api"), false, std::nullopt}};
    AgentPlanDetector detector([&] { return plans; });
    JobRegistry registry;

    auto updates = detector.poll(t0, registry.jobs());
    ASSERT_EQ(updates.size(), 1u);
    const Job& job = upserted(updates, 0);
    EXPECT_EQ(job.id, "plan:wt:x");
    EXPECT_EQ(job.state, Job::needsYou(Job::Reason::blocked));
    // The note is "Its plan says blocked." followed by "Next: " and the step; without a step the
    // note stops before the period (see the last check).
    EXPECT_EQ(job.note, "Its plan says blocked. Next: write the tests");
    EXPECT_EQ(job.detail, "~/code/storefront");
    EXPECT_EQ(job.dedupeKey, "path:" + root);
    EXPECT_EQ(job.priority, 2);
    EXPECT_TRUE(job.facts.empty());
    registry.apply(updates, true);

    // Still blocked with another next step: the job stands as first reported.
    plans[0].next = QStringLiteral("something else");
    EXPECT_TRUE(detector.poll(t0.addSecs(5), registry.jobs()).empty());

    // A facts job of the same worktree hides behind the plan job.
    AgentFactsDetector facts([&] {
        return std::vector<Group>{{"wt:x", "feature", root, 1, 1, t0}};
    });
    // The facts job has the same root, so both jobs have the dedupe key "path:" + root, and
    // visible() lists only the plan job.
    registry.apply(facts.poll(t0.addSecs(5), registry.jobs()), false);
    ASSERT_EQ(registry.visible().size(), 1u);
    EXPECT_EQ(registry.visible()[0].id, "plan:wt:x");

    plans[0].blocked = false;
    // Once the plan is no longer blocked, its job is removed rather than updated.
    updates = detector.poll(t0.addSecs(10), registry.jobs());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(*updates[0].removed(), "plan:wt:x");

    plans = {{"app:z", "z", home.file("z"), true, std::nullopt}};
    // Polled against an empty table with no next step, a new job is made and its note has no
    // "Next:" part.
    EXPECT_EQ(upserted(detector.poll(t0, {}), 0).note, "Its plan says blocked");
}
