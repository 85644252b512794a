/*
 * Tests the workspace scanner's two timed refreshes: detail refreshes, whose gathering runs off
 * this thread through a gatherer the probe can replace, and repository refreshes, which run git on
 * real repositories built in a sandbox and publish later. The due checks are driven by explicit
 * timestamps, and `setLastDetailRefresh(distantPast())` forces the next detail refresh. Results
 * arrive asynchronously, so each test polls with `waitUntil` before it reads `repos()`,
 * `devServers()` or the probe's counters. The last test checks how `checkoutRoot` picks a folder
 * from published repositories, dev servers and worktree workloads.
 */
#include "workspace/AgentScanner.h"
#include "platform/DistantPast.h"

#include <gtest/gtest.h>

// A detail refresh is due 30 seconds after the last one: at t0+29 `lastDetailRefresh` stays t0,
// and at t0+30 it moves. A reset to the distant past makes the next call run at once.
TEST(AgentScanner, RefreshesRunWhenDueAndAtOnceAfterAReset) {
    AgentScanner scanner;
    EXPECT_EQ(scanner.lastDetailRefresh(), distantPast());
    EXPECT_TRUE(scanner.devServers().empty());
    EXPECT_TRUE(scanner.backgroundServices().empty());

    // A fixed UTC instant, so the due checks never depend on the machine's clock.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    scanner.refreshDetails({}, {}, t0); // the first one runs at once
    EXPECT_EQ(scanner.lastDetailRefresh(), t0);
    scanner.refreshDetails({}, {}, t0.addSecs(29));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0);
    scanner.refreshDetails({}, {}, t0.addSecs(30));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0.addSecs(30));

    int changes = 0;
    QObject::connect(&scanner, &AgentScanner::lastDetailRefreshChanged, [&] { ++changes; });
    scanner.setLastDetailRefresh(distantPast());
    // Setting the value it already holds emits no `lastDetailRefreshChanged`, so `changes` stays
    // 1.
    scanner.setLastDetailRefresh(distantPast());
    EXPECT_EQ(changes, 1);
    // This is only one second after the refresh at t0+30, yet it runs because of the reset.
    scanner.refreshDetails({}, {}, t0.addSecs(31));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0.addSecs(31));
}

// The scanner's two refreshes on real git repositories and a controllable detail gatherer.

#include "platform/CommandRunner.h"
#include "support/WaitUntil.h"
#include "workspace/AgentScannerProbe.h"
#include "workspace/GitSandbox.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <sys/stat.h>
#include <utility>

namespace {

// Shared by the tests below. The due gates only compare it with offsets such as addSecs(59) and
// addSecs(60).
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

Workload worktreeWorkload(const QString& title, const std::optional<QString>& root) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.root = root;
    return w;
}

// Every test server gets port 3000. Only pid, project, checkout and root differ between cases.
DevServer server(int32_t pid, const std::optional<QString>& project,
                 const std::optional<QString>& checkout, const std::optional<QString>& root) {
    DevServer s;
    s.pid = pid;
    s.ports = {3000};
    s.project = project;
    s.checkout = checkout;
    s.root = root;
    return s;
}

WorktreeGit::RepoStatus repoStatus(const QString& name, const QString& path) {
    WorktreeGit::RepoStatus r;
    r.name = name;
    r.path = path;
    return r;
}

// A repository with one commit on "main".
QString committedRepo(const GitSandbox& sandbox, const QString& relative) {
    const QString repo = sandbox.init(relative);
    GitSandbox::write(repo + "/README.md", "hello\n");
    GitSandbox::commitAll(repo, "first");
    return repo;
}

// Adds a linked worktree on a new branch and returns its folder, so it can serve as a workload
// root.
QString addWorktree(const QString& repo, const QString& folder, const QString& branch) {
    GitSandbox::git(repo, {"worktree", "add", "-q", "-b", branch, folder});
    return folder;
}

} // namespace

// Three linked worktrees of two repositories give two entries. "app" has two worktrees yet is
// listed once. The list follows folder order ("a/lib" before "b/app") and not workload order. The
// repository refresh is gated at 60 seconds: t0+59 is refused and t0+60 runs.
TEST(AgentScannerRepos, LinkedWorktreesNameTheirRepositoryOnceInFolderOrder) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString app = committedRepo(sandbox, "b/app");
    const QString lib = committedRepo(sandbox, "a/lib");
    const QString one = addWorktree(app, sandbox.at("wt/app-one"), "one");
    const QString two = addWorktree(app, sandbox.at("wt/app-two"), "two");
    const QString libWt = addWorktree(lib, sandbox.at("wt/lib-x"), "x");

    AgentScanner scanner;
    const std::vector<Workload> workloads{
        worktreeWorkload("app-one", one),
        worktreeWorkload("app-two", two),
        worktreeWorkload("lib-x", libWt),
        worktreeWorkload("app", app), // a main checkout alone is not examined
        Workload{},
    };
    scanner.refreshRepos(workloads, t0);
    // The repository refresh publishes later, so the test polls until both entries arrive.
    ASSERT_TRUE(waitUntil([&] { return scanner.repos().size() == 2; }, 20000));
    EXPECT_EQ(scanner.repos()[0].path, lib);
    EXPECT_EQ(scanner.repos()[1].path, app);
    EXPECT_EQ(scanner.repos()[1].name, QStringLiteral("app"));
    // No dev servers were set, so there are no checkout dirty counts to report.
    EXPECT_TRUE(scanner.checkoutDirty().empty());

    EXPECT_EQ(AgentScannerProbe::lastRepoRefresh(scanner), t0);
    scanner.refreshRepos(workloads, t0.addSecs(59));
    EXPECT_EQ(AgentScannerProbe::lastRepoRefresh(scanner), t0);
    scanner.refreshRepos(workloads, t0.addSecs(60));
    EXPECT_EQ(AgentScannerProbe::lastRepoRefresh(scanner), t0.addSecs(60));
}

// A worktree without a root gives nothing to examine. The old list is emptied at once, with one
// notification, and `lastRepoRefresh` stays in the distant past. The call 15 seconds later
// therefore runs again, although a due repository refresh waits 60 seconds.
TEST(AgentScannerRepos, NothingToExamineEmptiesAtOnceAndLooksAgainNextTick) {
    AgentScanner scanner;
    AgentScannerProbe::setRepos(scanner, {repoStatus("old", "/x")});
    int notified = 0;
    QObject::connect(&scanner, &AgentScanner::reposChanged, [&] { ++notified; });
    scanner.refreshRepos({worktreeWorkload("w", std::nullopt)}, t0);
    EXPECT_TRUE(scanner.repos().empty());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(AgentScannerProbe::lastRepoRefresh(scanner), distantPast());
    scanner.refreshRepos({}, t0.addSecs(15));
    EXPECT_EQ(notified, 1); // an equal value stays silent
}

// Dev servers are turned into repository entries or checkout dirty counts. Here only "app" is
// expected in `repos()`. Servers 2 and 3 share one checkout, which is counted once. The clean
// checkout and the rootless server 6 leave no entry.
TEST(AgentScannerRepos, DevServersBringTheirRepositoryOrTheirCheckoutsDirtyCount) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString app = committedRepo(sandbox, "app");
    const QString shop = committedRepo(sandbox, "shop");
    const QString shopX = addWorktree(shop, sandbox.at("shop-x"), "x");
    GitSandbox::write(shopX + "/README.md", "changed\n");
    GitSandbox::write(shopX + "/new.txt", "new\n");
    // A nested new file still counts on its own: the edited README, new.txt and this file make the
    // 3 expected for shop-x.
    GitSandbox::write(shopX + "/more/deeper.txt", "new\n");
    const QString clean = addWorktree(shop, sandbox.at("shop-clean"), "clean");
    const QString loose = committedRepo(sandbox, "loose");
    GitSandbox::write(loose + "/scratch.txt", "x\n");

    AgentScanner scanner;
    AgentScannerProbe::setDevServers(scanner, {
                                                  server(1, "app", "main", app),
                                                  server(2, "shop", "shop-x", shopX),
                                                  server(3, "shop", "shop-x", shopX),
                                                  server(4, "shop", "shop-clean", clean),
                                                  server(5, std::nullopt, std::nullopt, loose),
                                                  server(6, "gone", "g", std::nullopt),
                                              });
    scanner.refreshRepos({}, t0);
    ASSERT_TRUE(waitUntil([&] { return !scanner.repos().empty(); }, 20000));
    ASSERT_EQ(scanner.repos().size(), 1u);
    EXPECT_EQ(scanner.repos()[0].path, app);
    // Server 5 has no project or checkout, so its count of 1 (scratch.txt) is keyed by two empty
    // strings.
    const std::map<CheckoutKey, int> expected{{{"shop", "shop-x"}, 3}, {{"", ""}, 1}};
    EXPECT_EQ(scanner.checkoutDirty(), expected);
}

namespace {

// Passes every run on to the real runner and notes the folder of each git run.
class GitFolders : public platform::CommandRunner {
public:
    GitFolders() { install(this); }
    ~GitFolders() override { install(nullptr); }
    std::optional<platform::CommandResult> run(const QString& path, const QStringList& args,
                                               int timeoutMs) override {
        {
            // `run` may be called from refresh threads while the test calls `take`, so the list is
            // guarded.
            std::lock_guard lock(mutex_);
            // Records only runs of the form "-C <folder> …"; other argument lists pass through
            // unrecorded.
            if (args.size() > 1 && args[0] == "-C") folders_ << args[1];
        }
        return real_.run(path, args, timeoutMs);
    }
    QStringList take() {
        std::lock_guard lock(mutex_);
        // Returns what has been collected and empties it, so each `take` sees only the runs since
        // the previous one.
        return std::exchange(folders_, {});
    }

private:
    // Member initializers run before the constructor body, so this captures the runner that was
    // current before `install(this)`.
    platform::CommandRunner& real_ = current();
    std::mutex mutex_;
    QStringList folders_;
};

void fifo(const QString& path) {
    // Clears any file already there, because `mkfifo` fails on an existing path.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

} // namespace

// Git waits for good on a FIFO wherever it reads a file. The repository where it does is left
// out of the refresh once its time limit has passed (never listed as clean), while another
// repository's status arrives in the same refresh; the next refresh does not ask it again.
TEST(AgentScannerRepos, ARepositoryGitWaitsOnIsLeftOutAndTheOthersStillArrive) {
    using Plant = std::function<void(const QString& repo, const GitSandbox& sandbox)>;
    // Puts the FIFO at a path inside the repository, so git blocks when it opens that file.
    const auto inRepo = [](const char* relative) -> Plant {
        return [relative](const QString& repo, const GitSandbox&) { fifo(repo + relative); };
    };
    // Puts the FIFO in the sandbox and points a git config key at it, so git blocks on a file the
    // repository names.
    const auto namedBy = [](const char* key) -> Plant {
        return [key](const QString& repo, const GitSandbox& sandbox) {
            fifo(sandbox.at("named"));
            GitSandbox::git(repo, {"config", key, sandbox.at("named")});
        };
    };
    const std::vector<std::pair<const char*, Plant>> cases = {
        {"the index", inRepo("/.git/index")},
        {"the branch's ref", inRepo("/.git/refs/heads/main")},
        {"packed-refs",
         [](const QString& repo, const GitSandbox&) {
             // `pack-refs` first writes a real packed-refs file, and the FIFO then takes its
             // place.
             GitSandbox::git(repo, {"pack-refs", "--all"});
             fifo(repo + "/.git/packed-refs");
         }},
        {"info/exclude", inRepo("/.git/info/exclude")},
        {"info/attributes", inRepo("/.git/info/attributes")},
        {"shallow", inRepo("/.git/shallow")},
        {"objects/info/alternates", inRepo("/.git/objects/info/alternates")},
        {"the work tree's .gitignore", inRepo("/.gitignore")},
        {"the work tree's .gitattributes", inRepo("/.gitattributes")},
        {"core.excludesFile", namedBy("core.excludesFile")},
        {"core.attributesFile", namedBy("core.attributesFile")},
    };
    // Each case gets a fresh sandbox, runner and scanner, so a git left blocked in one case cannot
    // affect the next.
    for (const auto& [place, plant] : cases) {
        SCOPED_TRACE(place);
        GitSandbox sandbox;
        // "a-stuck" comes first in folder order, so asking one after another would wait on it.
        const QString stuck = committedRepo(sandbox, "a-stuck");
        const QString fine = committedRepo(sandbox, "b-fine");
        const std::vector<Workload> workloads{
            worktreeWorkload("a", addWorktree(stuck, sandbox.at("wt/a"), "a")),
            worktreeWorkload("b", addWorktree(fine, sandbox.at("wt/b"), "b")),
        };
        // One untracked file, which is why the fine repository is expected with a dirty count of
        // 1.
        GitSandbox::write(fine + "/new.txt", "x\n");
        // The normal one has answered before and so keeps a limit no busy machine runs into.
        ASSERT_TRUE(WorktreeGit::repoStatus(fine));
        plant(stuck, sandbox);
        // A tracked file whose time no longer matches the index is read and compared, and the
        // attributes are looked up on the way; without it git reads them only when the commit
        // and the file fall in the same second, which a busy machine makes rare.
        QFile readme(stuck + "/README.md");
        ASSERT_TRUE(readme.open(QIODevice::ReadWrite));
        ASSERT_TRUE(readme.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                       QFileDevice::FileModificationTime));
        readme.close();
        GitTimeLimits limits({1'500, 60'000});
        // Declared inside the loop, so the recorded folders belong to this case alone.
        GitFolders runs;

        AgentScanner scanner;
        QElapsedTimer clock;
        clock.start();
        scanner.refreshRepos(workloads, t0);
        // A probe value of 1 means the first refresh's lists are now the ones published.
        ASSERT_TRUE(
            waitUntil([&] { return AgentScannerProbe::repoPublished(scanner) == 1; }, 20'000));
        // The whole refresh finished within the polling bound, so the blocked repository did not
        // hold back the fine one.
        EXPECT_LT(clock.elapsed(), 20'000);
        ASSERT_EQ(scanner.repos().size(), 1u);
        EXPECT_EQ(scanner.repos()[0].path, fine);
        EXPECT_EQ(scanner.repos()[0].dirty, 1);
        EXPECT_TRUE(runs.take().contains(stuck)) << "it was asked";

        // Sixty seconds later, the repository refresh is due again.
        scanner.refreshRepos(workloads, t0.addSecs(60));
        ASSERT_TRUE(
            waitUntil([&] { return AgentScannerProbe::repoPublished(scanner) == 2; }, 20'000));
        ASSERT_EQ(scanner.repos().size(), 1u);
        const QStringList asked = runs.take();
        EXPECT_TRUE(asked.contains(fine));
        EXPECT_FALSE(asked.contains(stuck)) << "left alone after its time-out";
    }
}

// Detail gathering is keyed only by worktree workloads. The app with pid 9 gives no key, and the
// later "feature" workload replaces the earlier one's pids, leaving {5}. The first scan counts as
// done even when it finds no servers. Twenty seconds later no new refresh starts until the reset
// forces one.
TEST(AgentScannerDetails, GateForcedRefreshAndTheFirstScan) {
    AgentScanner scanner;
    // Atomic because the gatherer runs off this thread while the test reads the count.
    std::atomic<int> calls{0};
    std::map<QString, std::vector<int32_t>> seenKeys;
    AgentScannerProbe::setGatherer(scanner, [&](const auto& pidsByKey, const auto&) {
        // Only the first call's keys are kept, so the forced second refresh cannot overwrite them.
        if (calls++ == 0) seenKeys = pidsByKey;
        return AgentScanner::Details{};
    });
    Workload app;
    app.title = "Safari";
    app.pids = {9};
    Workload wt = worktreeWorkload("feature", "/nowhere/feature");
    wt.pids = {3, 4};
    Workload wtAgain = wt;
    wtAgain.pids = {5};

    EXPECT_FALSE(scanner.devScanDone());
    scanner.refreshDetails({app, wt, wtAgain}, {}, t0);
    ASSERT_TRUE(waitUntil([&] { return scanner.devScanDone(); }));
    EXPECT_TRUE(scanner.devServers().empty()); // nothing found, yet the first scan is done
    const std::map<QString, std::vector<int32_t>> keys{{"wt:feature", {5}}};
    EXPECT_EQ(seenKeys, keys);

    scanner.refreshDetails({}, {}, t0.addSecs(20));
    EXPECT_EQ(AgentScannerProbe::detailRefreshes(scanner), 1u);
    scanner.setLastDetailRefresh(distantPast());
    scanner.refreshDetails({}, {}, t0.addSecs(20));
    EXPECT_EQ(AgentScannerProbe::detailRefreshes(scanner), 2u);
    EXPECT_TRUE(waitUntil([&] { return calls == 2; }));
}

// The gatherer blocks on the semaphore whenever it gets no process records. The first refresh is
// therefore slow, and the forced second one, which carries a record for pid 7, is quick. The quick
// results must stay published after the slow refresh ends. The semaphore and counter are shared
// pointers, so the gatherer's state outlives any scanner.
TEST(AgentScannerDetails, OverlappingRefreshesEndWithTheLastStartedAndSurviveTheScanner) {
    auto release = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto gatherer = [release, finished](const auto&, const auto& records) {
        AgentScanner::Details d;
        const bool slow = records.empty();
        if (slow) release->acquire();
        d.devServers.push_back(server(slow ? 1 : 2, "p", "c", std::nullopt));
        d.addresses = {{"lan", slow ? "10.0.0.1" : "10.0.0.2"}};
        ++*finished;
        return d;
    };

    AgentScanner scanner;
    AgentScannerProbe::setGatherer(scanner, gatherer);
    scanner.refreshDetails({}, {}, t0); // slow: it started first
    scanner.setLastDetailRefresh(distantPast());
    ProcRecord record;
    record.pid = 7;
    scanner.refreshDetails({},
                           std::make_shared<const std::map<int32_t, ProcRecord>>(
                               std::map<int32_t, ProcRecord>{{7, record}}),
                           t0); // forced, quick
    // Pid 2 comes from the quick refresh, which finished while the slow one was still blocked.
    ASSERT_TRUE(waitUntil([&] { return !scanner.devServers().empty(); }));
    EXPECT_EQ(scanner.devServers()[0].pid, 2);
    release->release();
    ASSERT_TRUE(waitUntil([&] { return *finished == 2; }));
    // Gives the slow refresh's queued publication time to reach this thread, so the checks below
    // would see it if it replaced the later results.
    waitUntil([] { return false; }, 100); // let the slow one's publication arrive
    EXPECT_EQ(scanner.devServers()[0].pid, 2);
    EXPECT_EQ(scanner.addresses().at("lan"), QStringLiteral("10.0.0.2"));

    // A scanner gone before its refresh ends drops the results.
    auto doomed = std::make_unique<AgentScanner>();
    // The scanner is destroyed while its gatherer is still blocked. The gatherer then runs to the
    // end, and the third `finished` proves it did.
    AgentScannerProbe::setGatherer(*doomed, gatherer);
    doomed->refreshDetails({}, {}, t0);
    doomed.reset();
    release->release();
    ASSERT_TRUE(waitUntil([&] { return *finished == 3; }));
    // Lets any queued publication arrive before the test ends. A publication aimed at the
    // destroyed scanner would surface within this window.
    waitUntil([] { return false; }, 100);
}

// Published repositories are tried first, by project name. A repository with an empty path defers
// to the dev servers. For a server match, only the first server with that project and checkout is
// used. When that server has no root, the worktree workloads answer by checkout name alone.
TEST(AgentScanner, CheckoutRootAnswersFromReposThenServersThenWorktrees) {
    AgentScanner scanner;
    AgentScannerProbe::setRepos(scanner, {repoStatus("shop", "/r/shop"), repoStatus("api", "")});
    AgentScannerProbe::setDevServers(
        scanner,
        {server(1, "api", "main", "/s/api"), server(2, "shop", "fix", std::nullopt),
         server(3, "shop", "fix", "/s/shop-fix-later"), server(4, "web", "feat", "/s/web-feat"),
         server(5, QStringLiteral("\u202eweb"), QStringLiteral("f\u2067x"), "/s/rtl")});
    // The empty workload and the worktree without a root give no answer. "fix" has a trailing
    // slash, and the expected root keeps it as given.
    const std::vector<Workload> workloads{Workload{}, worktreeWorkload("a", std::nullopt),
                                          worktreeWorkload("fix", "/w/other/fix/"),
                                          worktreeWorkload("lone", "/w/lone")};
    const struct {
        CheckoutKey key;
        std::optional<QString> root;
    } cases[] = {
        {{"shop", "main"}, "/r/shop"},
        {{"api", "main"}, "/s/api"},        // the repository has no path: the servers answer
        {{"shop", "fix"}, "/w/other/fix/"}, // the first matching server has no root
        {{"web", "feat"}, "/s/web-feat"},
        {{"elsewhere", "lone"}, "/w/lone"}, // a worktree's project is not compared
        {{"web", "main"}, std::nullopt},
        // The phone asks by the name it was shown, without the direction controls.
        {{"web", "fx"}, "/s/rtl"},
        {{QStringLiteral("\u202eweb"), QStringLiteral("f\u2067x")}, "/s/rtl"},
        {{"x", "nothing"}, std::nullopt},
    };
    // Prints the failing key, because the cases share one loop and one line.
    for (const auto& c : cases)
        EXPECT_EQ(scanner.checkoutRoot(c.key, workloads), c.root)
            << c.key.project.toStdString() << "/" << c.key.checkout.toStdString();
}
