// The agent facts and plan detectors over the groups and plans they are handed, and the inputs
// built from workloads: titles from real git worktrees, start times of real processes, the
// blocked rule over real progress files.

#include "jobs/AgentFactsDetector.h"
#include "jobs/AgentPlanDetector.h"
#include "jobs/JobRegistry.h"
#include "process/ProcInfo.h"
#include "process/Workload.h"

#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QThread>

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

using Group = AgentFactsDetector::Group;
using Plan = AgentPlanDetector::Plan;

const Job& upserted(const std::vector<JobUpdate>& updates, size_t i) {
    EXPECT_LT(i, updates.size());
    const Job* job = updates.at(i).upserted();
    EXPECT_NE(job, nullptr);
    return *job;
}

Workload workload(const QString& title, std::optional<QString> root, std::vector<int32_t> pids,
                  bool hasAgent = true) {
    Workload w;
    w.kind = root ? Workload::Kind::worktree : Workload::Kind::app;
    w.title = title;
    w.root = std::move(root);
    w.pids = std::move(pids);
    w.hasAgent = hasAgent;
    w.cpu = 12.5;
    w.gb = 0.75;
    return w;
}

} // namespace

TEST(AgentFactsDetector, ReportsUsageAndOfferAndCarriesTheStartOver) {
    TempHome home;
    std::vector<Group> groups{{"wt:x", "storefront", home.file("code/storefront"), 3, 1.6, t0},
                              {"app:node", "node", std::nullopt, 0.4, 0.2, std::nullopt}};
    bool offer = true;
    AgentFactsDetector detector([&] { return groups; }, [&] { return offer; });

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
    EXPECT_EQ(first.priority, 1);
    EXPECT_EQ(first.detector, "facts:agents");
    EXPECT_EQ(first.startedAt, t0);
    EXPECT_EQ(first.since, t0.addSecs(7500));

    // Without a root: keyed by the workload, no folder shown, seen first now.
    const Job& second = upserted(updates, 1);
    EXPECT_EQ(second.dedupeKey, "workload:app:node");
    EXPECT_FALSE(second.detail);
    EXPECT_EQ(second.startedAt, t0.addSecs(7500));

    // Five minutes later the start and `since` come from the table; hooks now installed.
    JobRegistry registry;
    registry.apply(updates, false);
    offer = false;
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
    for (const char* id : {"agent:wt:a", "agent:wt:b", "agent:", "plan:wt:b", "claude:s"}) {
        Job job;
        job.id = id;
        table[id] = job;
    }
    const auto updates = detector.poll(t0, table);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(*updates[0].removed(), "agent:");
    EXPECT_EQ(*updates[1].removed(), "agent:wt:b");
    EXPECT_EQ(upserted(updates, 2).id, "agent:wt:a");

    groups.clear();
    const auto none = detector.poll(t0, table);
    EXPECT_EQ(none.size(), 3u); // every "agent:" id goes
    for (const JobUpdate& u : none)
        EXPECT_TRUE(u.removed());
}

TEST(AgentPlanDetector, BlockedPlanWaitsOnThePersonUntilItIsNoLonger) {
    TempHome home;
    const QString root = home.file("code/storefront");
    std::vector<Plan> plans{{"wt:x", "feature", root, true, QStringLiteral("write the tests")},
                            {"wt:y", "other", home.file("code/api"), false, std::nullopt}};
    AgentPlanDetector detector([&] { return plans; });
    JobRegistry registry;

    auto updates = detector.poll(t0, registry.jobs());
    ASSERT_EQ(updates.size(), 1u);
    const Job& job = upserted(updates, 0);
    EXPECT_EQ(job.id, "plan:wt:x");
    EXPECT_EQ(job.state, Job::needsYou(Job::Reason::blocked));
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
    registry.apply(facts.poll(t0.addSecs(5), registry.jobs()), false);
    ASSERT_EQ(registry.visible().size(), 1u);
    EXPECT_EQ(registry.visible()[0].id, "plan:wt:x");

    plans[0].blocked = false;
    updates = detector.poll(t0.addSecs(10), registry.jobs());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(*updates[0].removed(), "plan:wt:x");

    plans = {{"app:z", "z", home.file("z"), true, std::nullopt}};
    EXPECT_EQ(upserted(detector.poll(t0, {}), 0).note, "Its plan says blocked");
}

TEST(AgentPlanDetector, BlockedRuleOverRealProgressFiles) {
    TempHome home;
    struct Case {
        const char* name;
        QByteArray json;             // none: no file
        std::optional<bool> blocked; // none: no plan
    };
    auto steps = [](int done, int total) {
        QByteArray list;
        for (int i = 0; i < total; ++i)
            list += QByteArray(i ? "," : "") + R"({"text":"s)" + QByteArray::number(i) +
                    R"(","done":)" + (i < done ? "true" : "false") + "}";
        return R"({"goal":"g","state":"blocked","subtasks":[)" + list + "]}";
    };
    const std::vector<Case> cases{
        {"blocked-2-of-5", steps(2, 5), true},
        {"blocked-5-of-5", steps(5, 5), false},
        {"blocked-no-steps", R"({"goal":"g","state":"blocked"})", true},
        {"in-progress", R"({"goal":"g","state":"in_progress"})", false},
        {"torn", R"({"goal":"g","sta)", std::nullopt},
        {"no-file", {}, std::nullopt},
    };
    std::vector<Workload> workloads{workload("rootless", std::nullopt, {})};
    for (const Case& c : cases) {
        const QString root = home.file(c.name);
        QDir().mkpath(root);
        if (!c.json.isEmpty()) home.write(QString(c.name) + "/.agent-status.json", c.json);
        workloads.push_back(workload(c.name, root, {}));
    }
    const auto plans = AgentPlanDetector::plans(workloads);
    std::map<QString, Plan> byTitle;
    for (const Plan& p : plans)
        byTitle[p.title] = p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(byTitle.count(c.name) > 0, c.blocked.has_value());
        if (c.blocked) {
            EXPECT_EQ(byTitle[c.name].blocked, *c.blocked);
        }
    }
    EXPECT_EQ(byTitle["blocked-2-of-5"].next, "s2");
    EXPECT_EQ(byTitle["blocked-2-of-5"].key, "wt:blocked-2-of-5");
}

TEST(AgentFactsDetector, InputsFromWorkloads) {
    GitSandbox git;
    ASSERT_TRUE(git.isValid());
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "x");
    GitSandbox::commitAll(repo, "first");
    const QString linked = git.at("shop-feature");
    GitSandbox::git(repo, {"worktree", "add", "-b", "feature/login", linked});
    const QString detached = git.at("shop-detached");
    GitSandbox::git(repo, {"worktree", "add", "--detach", detached});
    const QString head = GitSandbox::git(repo, {"rev-parse", "HEAD"}).trimmed();

    EXPECT_EQ(AgentFactsDetector::title(workload("shop-feature", linked, {})), "feature/login");
    EXPECT_EQ(AgentFactsDetector::title(workload("shop-detached", detached, {})), head.left(7));
    EXPECT_EQ(AgentFactsDetector::title(workload("shop", repo, {})), "shop");
    EXPECT_EQ(AgentFactsDetector::title(workload("node", std::nullopt, {})), "node");

    // The earliest readable start among the pids; a gone pid is skipped.
    ChildProcess older("/bin/sleep", {"30"});
    QThread::msleep(20);
    ChildProcess newer("/bin/sleep", {"30"});
    ChildProcess gone("/bin/sleep", {"30"});
    const int32_t gonePid = gone.pid();
    gone.killAndReap();
    const auto groups =
        AgentFactsDetector::groups({workload("a", linked, {newer.pid(), gonePid, older.pid()}),
                                    workload("b", std::nullopt, {gonePid})});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].startedAt, ProcInfo::startTime(older.pid()));
    EXPECT_EQ(groups[0].title, "feature/login");
    EXPECT_EQ(groups[0].cpu, 12.5);
    EXPECT_EQ(groups[0].gb, 0.75);
    EXPECT_FALSE(groups[1].startedAt);

    // Only agent workloads, and never one that holds this program.
    const auto agents = AgentFactsDetector::agentWorkloads(
        {workload("a", std::nullopt, {older.pid()}),
         workload("b", std::nullopt, {older.pid()}, false),
         workload("c", std::nullopt, {newer.pid(), ProcInfo::ownPID()})});
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents[0].title, "a");
}
