// Agent workloads as the job detectors see them: which count, their titles from real git
// worktrees, and their earliest start.

#include "app/AgentWorkloads.h"
#include "platform/fake/FakeProcessTable.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Builds a test Workload. A root makes it a worktree workload and no root makes it an app
// workload. hasAgent defaults to true, so only the cases that exclude a workload have to pass
// false.
Workload workload(const QString& title, std::vector<int32_t> pids, bool agent = true,
                  std::optional<QString> root = std::nullopt) {
    Workload w;
    w.kind = root ? Workload::Kind::worktree : Workload::Kind::app;
    w.title = title;
    w.pids = std::move(pids);
    w.hasAgent = agent;
    w.root = std::move(root);
    return w;
}

// Gathers titles in input order, so a comparison checks both which workloads are kept and that
// their order is unchanged.
QStringList titles(const std::vector<Workload>& workloads) {
    QStringList result;
    for (const Workload& w : workloads)
        result << w.title;
    return result;
}

} // namespace

// of() keeps only workloads with an agent and drops any workload that holds the program's own pid,
// even when other pids sit beside it (13 and 4242).
TEST(AgentWorkloads, OnlyAgentsAndNeverTheProgramItself) {
    const int32_t own = 4242;
    const std::vector<Workload> all{
        workload("b-agent", {10, 11}),
        workload("no-agent", {12}, false),
        workload("with-us", {13, own}),
        workload("a-agent", {14}),
    };
    // The survivors come back as b then a, in input order and not sorted by title.
    EXPECT_EQ(titles(AgentWorkloads::of(all, own)), (QStringList{"b-agent", "a-agent"}));
}

TEST(AgentWorkloads, TitleFromTheWorktreeBranch) {
    GitSandbox git;
    ASSERT_TRUE(git.isValid());
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "hello\n");
    GitSandbox::commitAll(repo, "first");
    // The full hash of HEAD. The detached worktree is expected to be titled with its first seven
    // characters.
    const QString sha = GitSandbox::git(repo, {"rev-parse", "HEAD"}).trimmed();
    // `-b` creates the branch feature/cart in a new linked worktree, and `--detach` leaves the
    // second worktree's HEAD on the current commit with no branch.
    GitSandbox::git(repo, {"worktree", "add", "-b", "feature/cart", git.at("wt-cart")});
    GitSandbox::git(repo, {"worktree", "add", "--detach", git.at("wt-loose")});
    // A `.git` file whose text is not a gitdir pointer, for the case where the pointer cannot be
    // read.
    GitSandbox::write(git.at("broken/.git"), "not a pointer\n");

    // Each case varies only the root. Every case that cannot name a branch or commit expects the
    // workload's own title, "own title".
    struct Case {
        const char* name;
        std::optional<QString> root;
        QString expect;
    } cases[] = {
        {"linked worktree on a branch", git.at("wt-cart"), "feature/cart"},
        {"linked worktree, detached", git.at("wt-loose"), sha.left(7)},
        {"main checkout keeps its title", repo, "own title"},
        {"no root", std::nullopt, "own title"},
        {"unreadable pointer", git.at("broken"), "own title"},
        {"no such folder", git.at("gone"), "own title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same workload, so only the root decides the title.
        EXPECT_EQ(AgentWorkloads::title(workload("own title", {1}, true, c.root)), c.expect);
    }
}

TEST(AgentWorkloads, StartedAtIsTheEarliestReadableStart) {
    // The fake table is installed process-wide and is uninstalled at the end, so later tests read
    // the real table again.
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    // Gives pid 101 a start of 2000.5 seconds after the epoch and pid 102 a start of 1000.25. The
    // other two parts of each entry are left empty.
    table.put(101, {{1, 0, "a", 2'000.5}, {}, {}});
    table.put(102, {{1, 0, "b", 1'000.25}, {}, {}});
    // 103 has exited: it is skipped.
    const auto earliest = AgentWorkloads::startedAt({101, 103, 102});
    ASSERT_TRUE(earliest);
    // 1000.25 s becomes 1,000,250 ms. The fraction survives to the millisecond, and the minimum is
    // found even though 102 comes after 101 in the list.
    EXPECT_EQ(earliest->toMSecsSinceEpoch(), 1'000'250);
    // When no pid has a readable start, or the list is empty, the result is an empty optional
    // rather than some default time.
    EXPECT_FALSE(AgentWorkloads::startedAt({103, 104}));
    EXPECT_FALSE(AgentWorkloads::startedAt({}));
    platform::ProcessTable::install(nullptr);
}

TEST(AgentWorkloads, PlansFromProgressFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A progress file with `done` of `total` steps ticked, in its own worktree root.
    auto root = [&](const QString& name, const QByteArray& state, int done, int total) {
        const QString folder = dir.path() + "/" + name;
        QByteArray steps;
        for (int i = 0; i < total; ++i)
            steps += QByteArray(i ? "," : "") + R"({"text":"step )" + QByteArray::number(i) +
                     R"(","done":)" + (i < done ? "true" : "false") + "}";
        GitSandbox::write(folder + "/.agent-status.json",
                          R"({"goal":"g","state":")" + state + R"(","subtasks":[)" + steps + "]}");
        return folder;
    };
    // A status file with a goal and a state but no `subtasks` key at all.
    const QString noList = dir.path() + "/g";
    GitSandbox::write(noList + "/.agent-status.json", R"({"goal":"g","state":"blocked"})");
    // A blocked state counts as blocked only while some step is open, or when there are no steps.
    // A fully ticked blocked list and the done and in_progress states are not blocked.
    struct Case {
        const char* name;
        QString root;
        bool blocked;
    } cases[] = {
        {"blocked, 3 of 3 ticked", root("a", "blocked", 3, 3), false},
        {"blocked, 2 of 3 ticked", root("b", "blocked", 2, 3), true},
        {"blocked, no steps", root("c", "blocked", 0, 0), true},
        {"blocked, no step list", noList, true},
        {"done", root("d", "done", 1, 3), false},
        {"in progress", root("e", "in_progress", 0, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case feeds one worktree workload titled "wt" and expects exactly one plan built
        // from its root.
        const auto plans = AgentWorkloads::plans({workload("wt", {1}, true, c.root)});
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(plans[0].blocked, c.blocked);
        // The plan key is the prefix "wt:" followed by the workload's title.
        EXPECT_EQ(plans[0].key, "wt:wt");
        EXPECT_EQ(plans[0].title, "wt"); // no git here: the workload's own title
        EXPECT_EQ(plans[0].root, c.root);
    }
    // With one of two steps ticked, `next` is the first open step, "step 1".
    EXPECT_EQ(AgentWorkloads::plans({workload("x", {1}, true, root("f", "blocked", 1, 2))})[0].next,
              std::optional<QString>("step 1"));

    // No root, no file, and a file that holds no progress give no plan.
    GitSandbox::write(dir.path() + "/torn/.agent-status.json", "{\"goal\":");
    // An existing folder that holds no status file.
    QDir().mkpath(dir.path() + "/empty");
    EXPECT_TRUE(AgentWorkloads::plans({workload("no root", {1}),
                                       workload("no file", {2}, true, dir.path() + "/empty"),
                                       workload("torn", {3}, true, dir.path() + "/torn")})
                    .empty());
}

TEST(AgentWorkloads, GroupsForEveryAgentWorkload) {
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    table.put(7, {{1, 0, "claude", 500}, {}, {}});
    Workload app = workload("claude", {7, 8});
    app.cpu = 42.5;
    app.gb = 1.25;
    app.folder = "/src/shop";
    const auto groups = AgentWorkloads::groups({app, workload("wt", {9}, true, "/nowhere")});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, "app:claude@/src/shop");
    EXPECT_EQ(groups[0].title, "claude");
    EXPECT_FALSE(groups[0].root);
    EXPECT_DOUBLE_EQ(groups[0].cpu, 42.5);
    EXPECT_DOUBLE_EQ(groups[0].gb, 1.25);
    EXPECT_EQ(groups[0].startedAt, QDateTime::fromSecsSinceEpoch(500, Qt::UTC));
    EXPECT_EQ(groups[1].root, std::optional<QString>("/nowhere"));
    EXPECT_FALSE(groups[1].startedAt);
    platform::ProcessTable::install(nullptr);
}

// offerExact is true only when no agent reports Installed. NotInstalled, Absent and Blocked all
// leave the offer open.
TEST(AgentWorkloads, OfferExactOnlyWhileNoAgentHasTheHooks) {
    using S = AgentHooks::Status;
    const AgentHooks::State installed = AgentHooks::Installed{};
    const AgentHooks::State missing = AgentHooks::NotInstalled{};
    const AgentHooks::State absent = AgentHooks::Absent{};
    const AgentHooks::State blocked = AgentHooks::Blocked{"not plain JSON"};
    EXPECT_FALSE(AgentWorkloads::offerExact(S{{"claude", installed}, {"codex", absent}}));
    EXPECT_FALSE(AgentWorkloads::offerExact(S{{"claude", missing}, {"codex", installed}}));
    EXPECT_TRUE(AgentWorkloads::offerExact(S{{"claude", missing}, {"codex", blocked}}));
    EXPECT_TRUE(AgentWorkloads::offerExact(S{{"claude", absent}, {"codex", absent}}));
}
