// Agent workloads as the job detectors see them: which count, their titles from real git
// worktrees, and their earliest start.

#include "app/AgentWorkloads.h"
#include "platform/fake/FakeProcessTable.h"
#include "workspace/GitSandbox.h"

#include <gtest/gtest.h>

namespace {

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

QStringList titles(const std::vector<Workload>& workloads) {
    QStringList result;
    for (const Workload& w : workloads)
        result << w.title;
    return result;
}

} // namespace

TEST(AgentWorkloads, OnlyAgentsAndNeverTheProgramItself) {
    const int32_t own = 4242;
    const std::vector<Workload> all{
        workload("b-agent", {10, 11}),
        workload("no-agent", {12}, false),
        workload("with-us", {13, own}),
        workload("a-agent", {14}),
    };
    EXPECT_EQ(titles(AgentWorkloads::of(all, own)), (QStringList{"b-agent", "a-agent"}));
}

TEST(AgentWorkloads, TitleFromTheWorktreeBranch) {
    GitSandbox git;
    ASSERT_TRUE(git.isValid());
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "hello\n");
    GitSandbox::commitAll(repo, "first");
    const QString sha = GitSandbox::git(repo, {"rev-parse", "HEAD"}).trimmed();
    GitSandbox::git(repo, {"worktree", "add", "-b", "feature/cart", git.at("wt-cart")});
    GitSandbox::git(repo, {"worktree", "add", "--detach", git.at("wt-loose")});
    GitSandbox::write(git.at("broken/.git"), "not a pointer\n");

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
        EXPECT_EQ(AgentWorkloads::title(workload("own title", {1}, true, c.root)), c.expect);
    }
}

TEST(AgentWorkloads, StartedAtIsTheEarliestReadableStart) {
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    table.put(101, {{1, 0, "a", 2'000.5}, {}, {}});
    table.put(102, {{1, 0, "b", 1'000.25}, {}, {}});
    // 103 has exited: it is skipped.
    const auto earliest = AgentWorkloads::startedAt({101, 103, 102});
    ASSERT_TRUE(earliest);
    EXPECT_EQ(earliest->toMSecsSinceEpoch(), 1'000'250);
    EXPECT_FALSE(AgentWorkloads::startedAt({103, 104}));
    EXPECT_FALSE(AgentWorkloads::startedAt({}));
    platform::ProcessTable::install(nullptr);
}
