// The Running list's order, checkout groups, folded background rows and runner job texts.

#include "workspace/RunningGrouping.h"

#include <gtest/gtest.h>

namespace {

// Builds a Vite server with one port. That port serves as each server's identity in the order
// checks. The folder defaults to "~/x".
DevServerInfo srv(std::optional<QString> project, std::optional<QString> checkout, qint64 port,
                  std::optional<QString> branch = {}, QString dir = "~/x") {
    DevServerInfo s;
    s.kind = "Vite";
    s.ports = {port};
    s.dir = dir;
    s.project = project;
    s.checkout = checkout;
    s.branch = branch;
    return s;
}

// Every service shares the folder "~/src/shop", so only name, kind, figures and flags tell them
// apart.
RunnerInfo svc(QString name, std::optional<QString> kind, double gb = 0.5) {
    RunnerInfo r;
    r.name = name;
    r.dir = "~/src/shop";
    r.gb = gb;
    r.kind = kind;
    return r;
}

// The separator placed between the parts of titles and job lines.
const QString dot = QStringLiteral(" \u00B7 ");

} // namespace

// A missing agentkit and an agentkit without servers both give an empty list.
TEST(RunningGrouping, ServersSortByProjectThenMainCheckoutThenPort) {
    MachineStatus status;
    EXPECT_TRUE(RunningGrouping::servers(status).empty());
    status.agentkit = AgentKit{};
    EXPECT_TRUE(RunningGrouping::servers(status).empty());
    status.agentkit->servers = std::vector<DevServerInfo>{
        srv("shop", "shop-x", 3000), srv("shop", "main", 5173), srv({}, {}, 4000),
        srv("api", {}, 8000),        srv("shop", "main", 80),   srv("Zed", "main", 1),
    };
    std::vector<qint64> ports;
    for (const DevServerInfo& s : RunningGrouping::servers(status))
        ports.push_back(s.ports.front());
    // Code point order puts "Zed" before "api"; no project comes last.
    EXPECT_EQ(ports, (std::vector<qint64>{1, 8000, 80, 5173, 3000, 4000}));
}

TEST(RunningGrouping, CheckoutGroupsKeepTheFirstServersBranchAndSplitLooseFolders) {
    // The two "shop"/"main" servers form one group, which takes the first server's branch, "main".
    // Servers without a project are grouped by folder in order of first appearance, so "~/a" holds
    // ports 3 and 5.
    const auto groups = RunningGrouping::checkoutGroups({
        srv("shop", "main", 1, "main"),
        srv("shop", "main", 2, "other"),
        srv({}, {}, 3, {}, "~/a"),
        srv({}, {}, 4, {}, "~/b"),
        srv({}, {}, 5, {}, "~/a"),
    });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].servers.size(), 2u);
    EXPECT_EQ(groups[0].branch, QStringLiteral("main"));
    EXPECT_EQ(groups[1].servers.size(), 2u);
    EXPECT_EQ(groups[1].title(), QStringLiteral("~/a"));
    EXPECT_EQ(groups[2].title(), QStringLiteral("~/b"));
}

TEST(RunningGrouping, GroupTitles) {
    const struct {
        std::optional<QString> project, checkout, branch;
        QString title;
    } cases[] = {
        {"shop", "main", "main", "shop" + dot + "main checkout"},
        {"shop", "main", "master", "shop" + dot + "main checkout"},
        {"shop", "main", {}, "shop" + dot + "main checkout"},
        {"shop", "main", "feat/x", "shop" + dot + "feat/x" + dot + "main checkout"},
        {"shop", "shop-x", "fix", "shop" + dot + "fix"},
        {"shop", "shop-x", {}, "shop" + dot + "shop-x"},
        {{}, {}, "main", "~/x"},
    };
    for (const auto& c : cases) {
        const auto groups =
            RunningGrouping::checkoutGroups({srv(c.project, c.checkout, 1, c.branch)});
        EXPECT_EQ(groups.at(0).title(), c.title);
    }
    EXPECT_EQ(CheckoutGroup{}.title(), QString());
}

TEST(RunningGrouping, LikeServicesFoldButRunnersAndBusyOnesStayApart) {
    RunnerInfo a = svc("Playwright browsers", "Playwright", 0.5);
    a.detail = "Chromium";
    a.upMin = 3;
    a.cpu = 2;
    a.pid = 1;
    RunnerInfo b = a;
    b.pid = 2;
    b.upMin.reset();
    b.gb = 0.25;
    RunnerInfo c = a;
    c.pid = 3;
    c.detail = "Firefox";
    c.upMin = 40;
    c.cpu.reset();
    RunnerInfo gh1 = svc("Actions runner · a", "GitHub"), gh2 = gh1;
    RunnerInfo idle = svc("node server", "Shell"), busy = idle;
    busy.busy = true;
    RunnerInfo elsewhere = idle;
    elsewhere.byWhere = "api · main";

    // Groups follow first appearance: a, gh1, idle, gh2, busy, elsewhere. Entries b and c fold
    // into a: gb 0.5+0.25+0.5=1.25, cpu 2+2 with c's missing value skipped = 4, upMin is the
    // largest, 40, and pid is the first one's. Playwright's differing details become "Chrome". The
    // two GitHub runners stay apart despite equal names. Busy and idle stay apart, and so does a
    // different byWhere.
    const auto groups =
        RunningGrouping::backgroundGroups({a, gh1, b, idle, gh2, c, busy, elsewhere});
    ASSERT_EQ(groups.size(), 6u);
    const BackgroundGroup& folded = groups[0];
    EXPECT_EQ(folded.count, 3);
    EXPECT_DOUBLE_EQ(folded.service.gb, 1.25);
    EXPECT_EQ(folded.service.cpu, 4);
    EXPECT_EQ(folded.service.upMin, 40);
    EXPECT_EQ(folded.service.detail, QStringLiteral("Chrome"));
    EXPECT_EQ(folded.service.pid, 1);
    EXPECT_EQ(groups[1].count, 1); // runners never fold
    EXPECT_EQ(groups[3].count, 1);
    EXPECT_EQ(groups[3].service.name, QStringLiteral("Actions runner · a"));
    EXPECT_EQ(groups[2].service.name, QStringLiteral("node server"));
    EXPECT_FALSE(groups[4].service.busy == groups[2].service.busy);
    EXPECT_EQ(groups[5].service.byWhere, QStringLiteral("api · main"));

    // Equal details stay as they are; another kind keeps the first one's detail.
    RunnerInfo s1 = svc("script", "Shell");
    s1.detail = "a.js";
    RunnerInfo s2 = s1;
    s2.detail = "b.js";
    // s1 and s2 differ only in detail, so they fold into one group of kind Shell.
    const auto shell = RunningGrouping::backgroundGroups({s1, s2});
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].service.detail, QStringLiteral("a.js"));
    EXPECT_EQ(shell[0].service.upMin, 0); // present from the first fold on
}

TEST(RunningGrouping, RunnerJobLines) {
    // startedMin 0 shows "1m" and 130 shows "2h". whereLine joins the PR number, the given step
    // and the branch, and drops the parts that are missing. With no parts it gives an empty
    // string.
    RunnerJob job{.name = "build", .workflow = "CI", .branch = "feat/x", .pr = 42, .startedMin = 0};
    EXPECT_EQ(job.titleLine(), "CI" + dot + "build" + dot + "1m");
    EXPECT_EQ(job.whereLine(QStringLiteral("Run tests")),
              "#42" + dot + "Run tests" + dot + "feat/x");
    EXPECT_EQ(RunnerJob{.name = "build"}.titleLine(), QStringLiteral("build"));
    EXPECT_EQ((RunnerJob{.name = "b", .branch = "feat/x"}).whereLine(std::nullopt),
              QStringLiteral("feat/x"));
    EXPECT_EQ(RunnerJob{.name = "b"}.whereLine(std::nullopt), QString());
    job.startedMin = 130;
    EXPECT_EQ(job.titleLine(), "CI" + dot + "build" + dot + "2h");

    // A missing result reads "ended". Both spellings of canceled map to "cancelled". Only success
    // and failure get colors of their own.
    const struct {
        std::optional<QString> result;
        QString word, color;
    } outcomes[] = {
        {{}, "ended", "moonText"},
        {"Succeeded", "passed", "okGreen"},
        {"Failed", "failed", "alert"},
        {"Canceled", "cancelled", "moonText"},
        {"Cancelled", "cancelled", "moonText"},
        {"Skipped", "skipped", "moonText"},
    };
    for (const auto& o : outcomes) {
        RunnerJob j{.name = "x"};
        j.result = o.result;
        EXPECT_EQ(j.outcome(), (RunnerJob::Outcome{o.word, o.color}));
    }
}
