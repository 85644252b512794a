/*
 * Checks WorkloadGrouper::group, which turns process records into workloads. Processes inside a
 * linked worktree join one worktree workload. A process is placed by its own working folder, by
 * its executable's path, or through its ancestors. All other processes become app workloads keyed
 * by name, and some of them are also keyed by their project folder under home. Further tests fix
 * which workloads are kept, their order, the lead process, the pid-set signature and the labels.
 * The fixture gives each test a private home whose canonical path is set as HOME.
 */
#include "process/WorkloadGrouper.h"

#include "support/TempHome.h"
#include "workspace/GitSandbox.h"
#include "workspace/WorktreeLocator.h"

#include <gtest/gtest.h>
#include <map>
#include <QDir>
#include <QFileInfo>

namespace {

// Default footprint for rec(): 1 MiB keeps a process well below any memory-based selection.
constexpr uint64_t kMiB = 1 << 20;

// cpu defaults to 0, so a record is idle unless a test gives it load.
ProcRecord rec(int32_t pid, int32_t ppid, const QString& name, const QString& path,
               std::optional<QString> cwd, double cpu = 0, uint64_t footprint = kMiB) {
    ProcRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.name = name;
    r.path = path;
    r.cwd = std::move(cwd);
    r.cpu = cpu;
    r.footprint = footprint;
    return r;
}

// Returns nullptr when no workload has the key, so callers assert before dereferencing.
const Workload* byKey(const std::vector<Workload>& ws, const QString& key) {
    for (const Workload& w : ws)
        if (w.key() == key) return &w;
    return nullptr;
}

// A private home with project folders; Claude Code worktrees need no git metadata.
struct GrouperFixture : testing::Test {
    TempHome home;
    // Canonical so that folder paths built from it contain no symlinked parts and equal the paths
    // the grouper reports.
    QString realHome = QFileInfo(home.path()).canonicalFilePath();

    GrouperFixture() { home.env().setHome(realHome); }

    QString folder(const QString& relative) {
        const QString p = realHome + "/" + relative;
        QDir().mkpath(p);
        return p;
    }
};

} // namespace

using WorkloadGrouping = GrouperFixture;

TEST_F(WorkloadGrouping, WorktreesFromTheProcessOrItsAncestors) {
    const QString wtA = folder("code/shop/.claude/worktrees/wt-a");
    const QString otherA = folder("code/blog/.claude/worktrees/wt-a");
    const QString wtB = folder("code/shop/.claude/worktrees/wt-b");
    // pid 101 runs in "/" but joins through its parent 100, and 102 joins through its executable.
    // 103 sits in another repository's wt-a, yet shares the key because keys use only the folder
    // name.
    const std::vector<ProcRecord> records{
        rec(100, 1, "zsh", "/usr/bin/zsh", wtA + "/src", 0.5),
        rec(101, 100, "node", "/usr/bin/node", QStringLiteral("/"), 20), // through its parent
        rec(102, 1, "tool", wtB + "/target/tool", QStringLiteral("/")),  // its executable
        rec(103, 1, "zsh", "/usr/bin/zsh", otherA, 1),                   // same name elsewhere
    };
    const auto ws = WorkloadGrouper::group(records);

    const Workload* a = byKey(ws, "wt:wt-a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, Workload::Kind::worktree);
    EXPECT_EQ(a->pids, (std::vector<int32_t>{100, 101, 103}));
    // The root comes from the first process met in record order, here wtA, not otherA.
    EXPECT_EQ(a->root, wtA); // the first process met
    // node has the highest CPU at 20 and becomes the lead; the total is 0.5 + 20 + 0 + 1 = 21.5.
    EXPECT_EQ(a->lead, QStringLiteral("node"));
    EXPECT_EQ(a->cpu, 21.5);
    // Worktree workloads carry no folder; only split apps do.
    EXPECT_FALSE(a->folder);
    const Workload* b = byKey(ws, "wt:wt-b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pids, std::vector<int32_t>{102});
    EXPECT_EQ(b->processes, 1);
}

TEST_F(WorkloadGrouping, OnlyLinkedWorktreesOfRealRepositories) {
    GitSandbox git;
    ASSERT_TRUE(git.isValid());
    const QString repo = git.init("shop");
    GitSandbox::write(repo + "/README", "x");
    GitSandbox::commitAll(repo, "first");
    // A real linked worktree is needed here; the main checkout is not linked, so pid 11 falls
    // through to an app.
    GitSandbox::git(repo, {"worktree", "add", "-q", "-b", "feature", git.at("shop-feature")});

    const std::vector<ProcRecord> records{
        rec(10, 1, "make", "/usr/bin/make", git.at("shop-feature"), 30),
        rec(11, 1, "make", "/usr/bin/make", repo, 30), // the main checkout is no worktree
    };
    const auto ws = WorkloadGrouper::group(records);
    ASSERT_EQ(ws.size(), 2u);
    // The key comes from the worktree folder's last path component.
    EXPECT_TRUE(byKey(ws, "wt:shop-feature"));
    EXPECT_EQ(byKey(ws, "wt:shop-feature")->root, git.at("shop-feature"));
    EXPECT_TRUE(byKey(ws, "app:make"));
}

TEST_F(WorkloadGrouping, AppsSplitByProjectFolderUnderHome) {
    const QString api = folder("code/api"), web = folder("code/web");
    const QString lib = folder("Library/Caches/x");
    // node in the api and web project folders splits per folder, while node in home itself, under
    // Library, in "/" or with no known folder stays in one app:node. The bundle app Foo and somed
    // are not split by folder, but git in api is.
    const std::vector<ProcRecord> records{
        rec(10, 1, "node", "/opt/homebrew/bin/node", api, 5),
        rec(11, 1, "node", "/opt/homebrew/bin/node", web, 5),
        rec(12, 1, "node", "/opt/homebrew/bin/node", realHome, 5),
        rec(13, 1, "node", "/opt/homebrew/bin/node", lib, 5),
        rec(14, 1, "node", "/opt/homebrew/bin/node", QStringLiteral("/"), 5),
        rec(15, 1, "node", "/opt/homebrew/bin/node", std::nullopt, 5),
        rec(16, 1, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo", api, 5),
        rec(17, 1, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo", web, 5),
        rec(18, 1, "somed", "/usr/sbin/somed", api, 5),
        rec(19, 1, "git", "/usr/bin/git", api, 5),
    };
    const auto ws = WorkloadGrouper::group(records);
    std::map<QString, std::vector<int32_t>> got;
    for (const Workload& w : ws)
        got[w.key()] = w.pids;
    const std::map<QString, std::vector<int32_t>> expected{
        {"app:node@" + api, {10}}, {"app:node@" + web, {11}}, {"app:node", {12, 13, 14, 15}},
        {"app:Foo", {16, 17}},     {"app:somed", {18}},       {"app:git@" + api, {19}},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(byKey(ws, "app:node@" + api)->folder, api);
}

// Worktrees are kept even when idle. An app needs CPU of at least 1 after rounding (0.96 counts),
// or a large footprint: 256 MiB qualifies, 200 MiB with 0.9 CPU does not.
TEST_F(WorkloadGrouping, SelectsEveryWorktreeAndTheTenBusiestApps) {
    const QString idle = folder("code/p/.claude/worktrees/idle");
    std::vector<ProcRecord> records{
        rec(1000, 1, "sleep", "/usr/bin/sleep", idle), // an idle worktree stays
        rec(1001, 1, "small", "/usr/bin/small", QStringLiteral("/"), 0.9, 200 * kMiB),
        rec(1002, 1, "rounds-up", "/usr/bin/rounds-up", QStringLiteral("/"), 0.96),
        rec(1003, 1, "big", "/usr/bin/big", QStringLiteral("/"), 0, 256 * kMiB),
    };
    auto ws = WorkloadGrouper::group(records);
    EXPECT_TRUE(byKey(ws, "wt:idle"));
    EXPECT_FALSE(byKey(ws, "app:small"));
    ASSERT_TRUE(byKey(ws, "app:rounds-up"));
    EXPECT_EQ(byKey(ws, "app:rounds-up")->cpu, 1.0);
    EXPECT_TRUE(byKey(ws, "app:big"));

    // Adds 25 apps with CPU 2 to 26, so the apps compete for the ten places.
    for (int i = 0; i < 25; ++i)
        records.push_back(rec(2000 + i, 1, QStringLiteral("app%1").arg(i), "/usr/bin/x",
                              QStringLiteral("/"), 2 + i));
    ws = WorkloadGrouper::group(records);
    // Ten apps plus the idle worktree: app24 to app15 (CPU 26 to 17) are kept, and small,
    // rounds-up and big drop out.
    ASSERT_EQ(ws.size(), 11u);
    EXPECT_TRUE(byKey(ws, "wt:idle"));
    EXPECT_EQ(ws.front().key(), QStringLiteral("app:app24"));
    EXPECT_EQ(ws[9].key(), QStringLiteral("app:app15"));
    // The result is sorted by CPU, so the idle worktree comes last even though it is always kept.
    EXPECT_EQ(ws.back().key(), QStringLiteral("wt:idle"));
}

TEST_F(WorkloadGrouping, OrderAndLead) {
    // Equal CPU: larger memory first.
    auto ws = WorkloadGrouper::group({
        rec(1, 0, "light", "/usr/bin/light", std::nullopt, 5, kMiB),
        rec(2, 0, "heavy", "/usr/bin/heavy", std::nullopt, 5, 900 * kMiB),
    });
    ASSERT_EQ(ws.size(), 2u);
    // Both have CPU 5, so the larger footprint breaks the tie.
    EXPECT_EQ(ws[0].title, QStringLiteral("heavy"));

    // An idle 2 GiB process outweighs 1 % CPU with 10 MB, not 3 %.
    const QString wt = folder("code/p/.claude/worktrees/lead");
    // The same worktree is grouped twice: against 1 % CPU the idle 2 GiB process leads, and
    // against 3 % the busy one does.
    for (auto [busyCpu, lead] : {std::pair{1.0, "idle"}, std::pair{3.0, "busy"}}) {
        ws = WorkloadGrouper::group({
            rec(10, 0, "idle", "/usr/bin/idle", wt, 0, 2ull << 30),
            rec(11, 0, "busy", "/usr/bin/busy", wt, busyCpu, 10'000'000),
        });
        ASSERT_EQ(ws.size(), 1u);
        EXPECT_EQ(ws[0].lead, QString::fromLatin1(lead));
    }
}

TEST_F(WorkloadGrouping, SignatureFollowsThePidSet) {
    const QString wt = folder("code/p/.claude/worktrees/sig");
    // Groups the given pids as one worktree and returns its signature, so only the pid set varies
    // between calls.
    auto sig = [&](std::vector<int32_t> pids) {
        std::vector<ProcRecord> records;
        for (int32_t p : pids)
            records.push_back(rec(p, 0, "x", "/usr/bin/x", wt));
        return WorkloadGrouper::group(records).at(0).signature;
    };
    // The signature ignores record order but changes when a pid is dropped.
    EXPECT_EQ(sig({5, 3, 9}), sig({9, 5, 3}));
    EXPECT_NE(sig({5, 3, 9}), sig({5, 3}));
}

TEST_F(WorkloadGrouping, DeepChainsReachElevenAncestorsWhateverTheOrder) {
    // p0 runs in the worktree; p1..p13 descend from it one level each. Leaf first, so the
    // deepest walks happen before the shallow ones.
    const QString wt = folder("code/p/.claude/worktrees/deep");
    std::vector<ProcRecord> records;
    for (int i = 13; i >= 0; --i)
        records.push_back(rec(500 + i, i == 0 ? 1 : 500 + i - 1, QStringLiteral("p%1").arg(i),
                              "/usr/bin/p", i == 0 ? std::optional(wt) : std::nullopt, 1));
    std::map<QString, int> calls;
    const auto ws =
        WorkloadGrouper::group(records, [&](const QString& f) -> std::optional<QString> {
            ++calls[f];
            // Uses the shared locator but counts calls, and only linked places count as worktrees.
            auto place = WorktreeLocator::shared().resolve(f, QDateTime::currentDateTimeUtc());
            if (place && place->kind == WorktreeLocator::Place::Kind::linked) return place->root;
            return std::nullopt;
        });
    const Workload* w = byKey(ws, "wt:deep");
    ASSERT_TRUE(w);
    std::vector<int32_t> inside(w->pids.begin(), w->pids.end());
    std::sort(inside.begin(), inside.end());
    std::vector<int32_t> expected;
    for (int i = 0; i <= 11; ++i)
        expected.push_back(500 + i);
    // p0 to p11 join; p12 and p13 sit more than eleven levels below p0 and stay out, even though
    // the leaf is walked first.
    EXPECT_EQ(inside, expected);
    // A folder is asked about once per grouping, however many processes share it.
    EXPECT_EQ(calls["/usr/bin"], 1);
    for (const auto& [folder, n] : calls)
        EXPECT_EQ(n, 1) << folder.toStdString();
}

TEST(Workload, KeysAndCulpritLabels) {
    Workload w;
    w.kind = Workload::Kind::app;
    w.title = QStringLiteral("node");
    // Without a folder an app key is "app:" plus the title; with one, "@folder" is appended.
    EXPECT_EQ(w.key(), QStringLiteral("app:node"));
    EXPECT_EQ(w.culpritLabel(), QStringLiteral("node"));
    w.folder = QStringLiteral("/home/o/code/api");
    EXPECT_EQ(w.key(), QStringLiteral("app:node@/home/o/code/api"));

    struct Case {
        const char* title;
        const char* lead;
        const char* label;
    };
    // "agent" and "agent-" with a six-character tail both read as an agent worktree. Other titles
    // drop a hyphenated six-character tail, and the lead is named first when it differs from the
    // title.
    const Case cases[] = {
        {"agent", "agent", "an agent worktree"},
        {"agent", "node", "node in an agent worktree"},
        {"agent-1a2b3c", "agent-1a2b3c", "an agent worktree"},
        {"fix-login-a1b2c3", "fix-login-a1b2c3", "the fix-login worktree"},
        {"fix-login", "claude", "claude in the fix-login worktree"},
    };
    for (const Case& c : cases) {
        Workload t;
        t.kind = Workload::Kind::worktree;
        t.title = QString::fromLatin1(c.title);
        t.lead = QString::fromLatin1(c.lead);
        EXPECT_EQ(t.key(), "wt:" + t.title);
        EXPECT_EQ(t.culpritLabel(), QString::fromLatin1(c.label)) << c.title << " " << c.lead;
    }
}

TEST_F(WorkloadGrouping, AgentsAreFoundByTheirExecutables) {
    const QString wt = folder("code/p/.claude/worktrees/agents");
    // claude appears twice and node is not an agent. codex is idle with no memory outside any
    // worktree, and mongoose merely contains "goose".
    const std::vector<ProcRecord> records{
        rec(10, 1, "claude", realHome + "/.local/bin/claude", wt, 0),
        rec(11, 10, "node", "/usr/bin/node", wt, 0),
        rec(12, 10, "aider", "/usr/local/bin/aider", wt, 0),
        rec(13, 1, "claude", realHome + "/.local/bin/claude", wt, 0),
        // An idle agent outside any worktree still makes the list.
        rec(20, 1, "codex", "/usr/local/bin/codex", QStringLiteral("/"), 0, 0),
        rec(21, 1, "mongoose", "/usr/bin/mongoose", QStringLiteral("/"), 5),
    };
    const auto ws = WorkloadGrouper::group(records);
    const Workload* w = byKey(ws, "wt:agents");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->hasAgent);
    // Agents are listed once each, sorted by name.
    EXPECT_EQ(w->agents, (std::vector<QString>{"aider", "claude"}));
    const Workload* codex = byKey(ws, "app:codex");
    ASSERT_TRUE(codex);
    EXPECT_TRUE(codex->hasAgent);
    EXPECT_EQ(codex->agents, std::vector<QString>{"codex"});
    ASSERT_TRUE(byKey(ws, "app:mongoose"));
    // The executable must match a known agent name whole, so mongoose is no agent.
    EXPECT_FALSE(byKey(ws, "app:mongoose")->hasAgent);
}
