// The developer section of the snapshot, built from the scanner's published state and the
// snapshot's workloads.

#include "workspace/WorkspaceSection.h"
#include "agents/AgentActivity.h"
#include "record/MachineStatus.h"
#include "workspace/AgentScanner.h"
#include "workspace/AgentScannerProbe.h"
#include "workspace/GitSandbox.h"
#include "workspace/WorktreeProgress.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonDocument>

namespace {

// A fixed instant, so every minute count below follows from whole-second offsets.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
// An empty quiet map, so no worktree gets a quietMin.
const std::map<QString, int> noQuiet;

// cpu 12.9 and gb 0.25 show the rounding on the wire: CPU is cut to 12 and memory rounded to one
// decimal, 0.3.
Workload worktree(const QString& title, const std::optional<QString>& root = std::nullopt,
                  bool agent = false) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.lead = QStringLiteral("node");
    w.cpu = 12.9;
    w.gb = 0.25;
    w.processes = 3;
    w.hasAgent = agent;
    w.root = root;
    return w;
}

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(WorkspaceSection, BeforeTheFirstScanEveryListIsThereAndEmpty) {
    AgentScanner scanner;
    // Before any scan every list is present but empty, canReap is true and ready stays false.
    const AgentKit kit = WorkspaceSection::agentKitPayload({}, scanner, noQuiet, now);
    EXPECT_EQ(compact(*kit.toJson()),
              R"({"addr":{},"canReap":true,"checkoutDirty":[],"ready":false,"repos":[],)"
              R"("runners":[],"servers":[],"worktrees":[]})");
    // Only marking the dev scan done turns ready true; the empty lists are unaffected.
    AgentScannerProbe::setDevScanDone(scanner);
    EXPECT_EQ(WorkspaceSection::agentKitPayload({}, scanner, noQuiet, now).ready, true);
}

TEST(WorkspaceSection, TheFirstSixteenWorktreesInOrderAndNoApps) {
    AgentScanner scanner;
    std::vector<Workload> workloads;
    // Indices 0, 5, 10, 15 and 20 are apps, leaving 20 worktrees, wt 1 to wt 24 without multiples
    // of five.
    for (int i = 0; i < 25; ++i) {
        if (i % 5 == 0) {
            Workload app;
            app.title = QStringLiteral("app %1").arg(i);
            workloads.push_back(app);
        } else {
            workloads.push_back(worktree(QStringLiteral("wt %1").arg(i)));
        }
    }
    const AgentKit kit = WorkspaceSection::agentKitPayload(workloads, scanner, noQuiet, now);
    // Apps are skipped and worktrees kept in input order, so the sixteenth is wt 19 (1–4, 6–9,
    // 11–14, 16–19).
    ASSERT_EQ(kit.worktrees.size(), 16u);
    EXPECT_EQ(kit.worktrees.front().title, QStringLiteral("wt 1"));
    EXPECT_EQ(kit.worktrees.back().title, QStringLiteral("wt 19"));
}

TEST(WorkspaceSection, WorktreeWithoutRootSendsItsFiguresAndAFlag) {
    AgentScanner scanner;
    // Quiet minutes are looked up under "wt:" plus the title.
    const std::map<QString, int> quiet{{"wt:calm", 7}};
    const WorkloadInfo calm = WorkspaceSection::worktreeInfo(worktree("calm"), scanner, quiet, now);
    // Without a root and without an agent the worktree is flagged leftover and gets its quiet
    // minutes; no branch, project or status keys are sent.
    EXPECT_EQ(compact(*calm.toJson()),
              R"({"agent":false,"cpu":12,"gb":0.3,"kind":"worktree","lead":"node",)"
              R"("leftover":true,"procs":3,"quietMin":7,"title":"calm"})");
    const WorkloadInfo busy =
        WorkspaceSection::worktreeInfo(worktree("busy", std::nullopt, true), scanner, quiet, now);
    // With an agent there is no leftover key; "busy" also has no entry in the quiet map, so no
    // quietMin.
    EXPECT_EQ(compact(*busy.toJson()),
              R"({"agent":true,"cpu":12,"gb":0.3,"kind":"worktree","lead":"node",)"
              R"("procs":3,"title":"busy"})");
}

TEST(WorkspaceSection, ScannerDetailsGiveAtMostEightGroupsAndServers) {
    AgentScanner scanner;
    WorktreeDetail many;
    for (int i = 0; i < 10; ++i) {
        many.groups.push_back({QStringLiteral("tool %1").arg(i), i + 1, 12.9, 1.25});
        many.servers.push_back({QStringLiteral("Vite"), 3000 + i, 0.5});
    }
    // Details are keyed by "wt:" plus the title; "none" has an empty detail.
    AgentScannerProbe::setWorktreeDetails(scanner, {{"wt:many", many}, {"wt:none", {}}});
    const auto info = [&](const QString& title) {
        return WorkspaceSection::worktreeInfo(worktree(title), scanner, noQuiet, now);
    };
    const WorkloadInfo m = info("many");
    ASSERT_TRUE(m.groups && m.servers);
    // Ten groups and ten servers are cut to the first eight of each.
    ASSERT_EQ(m.groups->size(), 8u);
    // Group figures are rounded like workloads: 12.9 cut to 12 and 1.25 rounded to 1.3.
    EXPECT_EQ(m.groups->at(7), (ProcGroup{"tool 7", 8, 12, 1.3}));
    ASSERT_EQ(m.servers->size(), 8u);
    EXPECT_EQ(m.servers->at(7), (ServerInfo{"Vite", 3007}));
    // An empty detail gives present but empty lists, while a title with no detail at all gives no
    // lists.
    EXPECT_EQ(info("none").groups, std::vector<ProcGroup>{});
    EXPECT_EQ(info("none").servers, std::vector<ServerInfo>{});
    EXPECT_EQ(info("other").groups, std::nullopt);
    EXPECT_EQ(info("other").servers, std::nullopt);
}

TEST(WorkspaceSection, WorktreeRootGivesBranchProjectProgressAndFlags) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString shop = sandbox.init("shop");
    GitSandbox::write(shop + "/a.txt", "a\n");
    GitSandbox::commitAll(shop, "first");
    const QString cart = sandbox.at("cart");
    GitSandbox::git(shop, {"worktree", "add", "-q", "-b", "feat/cart", cart});
    // Activity recorded 5 min 30 s before now, so activeMin is cut to 5 in every case.
    AgentActivity::shared().record(cart, now.addSecs(-5 * 60 - 30));

    AgentScanner scanner;
    const QString file = cart + "/.agent-status.json";
    const struct {
        QByteArray progress; // empty: no file
        // agent marks whether the worktree has an agent running; the expected flags depend on it
        // together with the progress state.
        bool agent;
        QString status;
        std::optional<bool> leftover, stopped;
    } cases[] = {
        {R"({"state":"in_progress","subtasks":[{"text":"a","done":true},{"text":"b","done":true},)"
         R"({"text":"c"},{"text":"d"},{"text":"e"}]})",
         true,
         "ok",
         {},
         {}},
        {R"({"state":"in_progress","subtasks":[{"text":"a","done":true},{"text":"b","done":true},)"
         R"({"text":"c"},{"text":"d"},{"text":"e"}]})",
         false,
         "ok",
         {},
         true},
        {R"({"state":"in_progress","subtasks":[{"text":"a","done":true},{"text":"b","done":true}]})",
         false,
         "ok",
         true,
         {}},
        {R"({"state":"done"})", false, "ok", true, {}},
        {R"({"state":"blocked","goal":"g"})", false, "ok", {}, true},
        {"", false, "none", true, {}},
        {"not json at all", false, "unreadable", true, {}},
    };
    for (const auto& c : cases) {
        // Removing the file first keeps an earlier case's progress from being read for the
        // empty-progress case.
        QFile::remove(file);
        if (!c.progress.isEmpty()) GitSandbox::write(file, c.progress);
        const WorkloadInfo w =
            WorkspaceSection::worktreeInfo(worktree("cart", cart, c.agent), scanner, noQuiet, now);
        const std::string label = c.progress.toStdString();
        EXPECT_EQ(w.status, c.status) << label;
        EXPECT_EQ(w.leftover, c.leftover) << label;
        EXPECT_EQ(w.stopped, c.stopped) << label;
        // Progress is sent only when the file was read with status "ok".
        EXPECT_EQ(w.progress.has_value(), c.status == u"ok") << label;
        EXPECT_EQ(w.branch, QStringLiteral("feat/cart"));
        EXPECT_EQ(w.project, QStringLiteral("shop"));
        EXPECT_EQ(w.activeMin, 5);
        EXPECT_EQ(w.gone, std::nullopt);
    }

    // A deleted worktree folder.
    ASSERT_TRUE(QDir(cart).removeRecursively());
    const WorkloadInfo gone =
        WorkspaceSection::worktreeInfo(worktree("cart", cart), scanner, noQuiet, now);
    // A deleted folder is flagged gone, reads as having no progress file, is leftover and loses
    // its branch.
    EXPECT_EQ(gone.gone, true);
    EXPECT_EQ(gone.status, QStringLiteral("none"));
    EXPECT_EQ(gone.leftover, true);
    EXPECT_EQ(gone.branch, std::nullopt);
}

TEST(WorkspaceSection, ProgressWireForm) {
    WorktreeProgress p;
    p.goal = "Rework the cart";
    p.state = "in_progress";
    p.done = 1;
    p.total = 2;
    // An empty step list is sent as no steps, and without an update time there is no updatedMin.
    EXPECT_EQ(p.wire(now).steps, std::nullopt); // never an empty list
    EXPECT_EQ(p.wire(now).updatedMin, std::nullopt);
    p.steps = {{"a", true}, {"b", false}};
    p.updated = now.addSecs(-(17 * 60 + 59));
    const WorkProgress w = p.wire(now);
    EXPECT_EQ(w.steps, (std::vector<WorkStep>{{"a", true}, {"b", false}}));
    // 17 min 59 s ago is cut to 17 minutes.
    EXPECT_EQ(w.updatedMin, 17);
    EXPECT_EQ(w.goal, p.goal);
    p.updated = now.addSecs(600);
    // An update time in the future clamps to 0 rather than going negative.
    EXPECT_EQ(p.wire(now).updatedMin, 0);
}

TEST(WorkspaceSection, DevServersAreRoundedLinkedAndCapped) {
    AgentScanner scanner;
    DevServer d;
    d.pid = 4242;
    d.ports = {3000, 5173};
    d.kind = "Vite";
    d.dir = "~/src/shop";
    d.gb = 1.25;
    d.cpu = 99.9;
    d.startedAt = now.addSecs(600); // in the future
    d.gbWas = 0.44;
    d.gbWasMin = 21;
    d.busyMin = 3;
    // 31 copies check the cap of 30 servers.
    std::vector<DevServer> servers(31, d);
    servers[1].paused = true;
    // 95 min 59 s up gives upMin 95; the earlier future start gives upMin 0.
    servers[1].startedAt = now.addSecs(-95 * 60 - 59);
    servers[1].gbWas.reset();
    servers[1].gbWasMin.reset();
    servers[1].busyMin.reset();
    servers[1].ports = {8081};
    AgentScannerProbe::setDevServers(scanner, servers);
    // Links are matched by port: 5173 is one of the first server's ports, 8081 has no link, and
    // port 9 matches no server.
    AgentScannerProbe::setHttpsLinks(scanner, {{5173, "https://m.ts.net:5173"}, {9, "x"}});

    const AgentKit kit = WorkspaceSection::agentKitPayload({}, scanner, noQuiet, now);
    ASSERT_EQ(kit.servers->size(), 30u);
    // Unset optional fields are left out of the JSON, so the paused server has no gbWas, gbWasMin,
    // busyMin or https keys.
    EXPECT_EQ(compact(*kit.servers->at(0).toJson()),
              R"({"busyMin":3,"cpu":99,"dir":"~/src/shop","exposed":false,"gb":1.3,"gbWas":0.4,)"
              R"("gbWasMin":21,"https":"https://m.ts.net:5173","kind":"Vite","pid":4242,)"
              R"("ports":[3000,5173],"upMin":0})");
    EXPECT_EQ(compact(*kit.servers->at(1).toJson()),
              R"({"cpu":99,"dir":"~/src/shop","exposed":false,"gb":1.3,"kind":"Vite",)"
              R"("paused":true,"pid":4242,"ports":[8081],"upMin":95})");
}

TEST(WorkspaceSection, ReposAndDirtyCountsAreCopied) {
    AgentScanner scanner;
    WorktreeGit::RepoStatus fetched;
    fetched.name = "shop";
    fetched.branch = "main";
    fetched.ahead = 2;
    fetched.dirty = 5;
    fetched.fetchedAt = now.addSecs(-(17 * 60 + 30));
    WorktreeGit::RepoStatus never = fetched;
    never.name = "api";
    never.fetchedAt.reset();
    AgentScannerProbe::setRepos(scanner, {fetched, never});
    AgentScannerProbe::setCheckoutDirty(scanner, {{{"shop", "cart"}, 4}});
    AgentScannerProbe::setAddresses(scanner, {{"lan", "192.168.1.20"}});
    const AgentKit kit = WorkspaceSection::agentKitPayload({}, scanner, noQuiet, now);
    // A fetch 17 min 30 s ago gives 17; a repo never fetched gives no minutes.
    EXPECT_EQ(kit.repos, (std::vector<RepoInfo>{{"shop", "main", 2, 0, 5, 17},
                                                {"api", "main", 2, 0, 5, std::nullopt}}));
    EXPECT_EQ(kit.checkoutDirty, (std::vector<CheckoutDirty>{{"shop", "cart", 4}}));
    EXPECT_EQ(kit.addr, (std::map<QString, QString>{{"lan", "192.168.1.20"}}));
}

TEST(WorkspaceSection, BackgroundServicesBecomeRunners) {
    BackgroundService runner;
    runner.pid = 777;
    runner.name = "Actions runner · studio";
    runner.kind = "GitHub";
    runner.detail = "acme/shop";
    runner.dir = "~/actions-runner";
    runner.gb = 0.46;
    runner.cpu = 0.5;
    // 600 min up; the current job started 6 min 1 s ago and the last ended 41 min ago.
    runner.startedAt = now.addSecs(-600 * 60);
    RunnerJobs::Job job;
    job.name = "build";
    job.workflow = "CI";
    job.pr = 311;
    job.started = now.addSecs(-6 * 60 - 1);
    runner.job = job;
    RunnerJobs::Job last = job;
    last.name = "lint";
    last.result = "Succeeded";
    last.ended = now.addSecs(-41 * 60);
    runner.lastJob = last;

    BackgroundService browser;
    browser.pid = 8080;
    browser.name = "Playwright browsers";
    browser.kind = "Playwright";
    browser.detail = "Chromium";
    browser.cpu = 2.4;
    browser.byGone = false;
    BackgroundService working = browser;
    working.jobStartedAt = now.addSecs(-120);
    working.byGone = true;

    AgentScanner scanner;
    AgentScannerProbe::setBackgroundServices(scanner, {runner, browser, working});
    const AgentKit kit = WorkspaceSection::agentKitPayload({}, scanner, noQuiet, now);
    ASSERT_EQ(kit.runners->size(), 3u);
    const RunnerInfo& r = kit.runners->at(0);
    // The job start is taken from job.started, not from jobStartedAt, which is unset here, so
    // jobMin stays empty.
    EXPECT_TRUE(r.busy); // a current job without a start of its own work
    // The detail "acme/shop" of a GitHub runner is turned into a repository URL.
    EXPECT_EQ(r.repo, QStringLiteral("https://github.com/acme/shop"));
    // Runner figures round to nearest: 0.5 becomes 1 and 0.46 becomes 0.5, unlike the cut used for
    // worktree CPU.
    EXPECT_EQ(r.cpu, 1); // halves away from zero
    EXPECT_EQ(r.gb, 0.5);
    EXPECT_EQ(r.upMin, 600);
    EXPECT_EQ(r.jobMin, std::nullopt);
    EXPECT_EQ(r.job, (RunnerJob{.name = "build", .workflow = "CI", .pr = 311, .startedMin = 6}));
    EXPECT_EQ(r.lastJob->endedMin, 41);
    EXPECT_EQ(r.lastJob->result, QStringLiteral("Succeeded"));

    const RunnerInfo& b = kit.runners->at(1);
    EXPECT_FALSE(b.busy);
    EXPECT_EQ(b.repo, std::nullopt);
    // 2.4 rounds to 2; kind Playwright gets no repository URL.
    EXPECT_EQ(b.cpu, 2);
    // A byGone of false is sent as absent, so the key is missing from the JSON.
    EXPECT_EQ(b.byGone, std::nullopt);
    EXPECT_FALSE(b.toJson()->contains("byGone"));
    EXPECT_EQ(b.kind, QStringLiteral("Playwright"));
    EXPECT_EQ(b.pid, 8080);

    const RunnerInfo& w = kit.runners->at(2);
    // Setting jobStartedAt alone makes the service busy, 120 s ago giving jobMin 2, and a true
    // byGone is kept.
    EXPECT_TRUE(w.busy);
    EXPECT_EQ(w.jobMin, 2);
    EXPECT_EQ(w.byGone, true);
}
