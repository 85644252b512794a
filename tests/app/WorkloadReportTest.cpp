/*
 * Tests how WorkloadReport::lines turns workloads, process records and a fixed time into report
 * lines, and how DebugCLI prints them with --print-workloads. Each workload gets a head line, then
 * detail lines: its status file, and for worktrees with pids the running programs and listening
 * ports. After these comes one repo line per repository that has busy linked worktrees.
 * FixtureTools answers ps and lsof from fixed text while installed, and Repo builds a real git
 * repository with two linked worktrees.
 */
#include "app/WorkloadReport.h"
#include "support/ToolRoads.h"
#include "app/DebugCLI.h"

#include "platform/fake/FakeCommandRunner.h"
#include "support/TempHome.h"
#include "support/TestListener.h"
#include "workspace/GitSandbox.h"
#include "workspace/WorktreeGit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

// A fixed report time, so each "updated Nh ago" figure below is the same on every run.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC);

// cpu, gb, processes and pids keep their defaults; only the lead is always set, so every worktree
// head line ends "lead: node".
Workload workload(Workload::Kind kind, const QString& title, std::optional<QString> root = {}) {
    Workload w;
    w.kind = kind;
    w.title = title;
    w.lead = QStringLiteral("node");
    w.root = std::move(root);
    return w;
}

// ps and lsof answer from fixtures; git and everything else run for real.
struct FixtureTools {
    ToolRoads roads;
    // Initialised before the constructor body installs the fake, so this holds the previous runner
    // and the fallback below reaches it rather than the fake itself.
    platform::CommandRunner& real = platform::CommandRunner::current();
    platform::FakeCommandRunner fake;
    FixtureTools(QByteArray ps, QByteArray lsof) {
        fake.setHandler(
            [this, ps, lsof](const QString& path,
                             const QStringList& args) -> std::optional<platform::CommandResult> {
                // Both fixtures answer with exit status 0 whatever the arguments; only the
                // executable path picks the fixture.
                if (path == "/bin/ps") return platform::CommandResult{ps, 0};
                if (path == "/usr/bin/lsof") return platform::CommandResult{lsof, 0};
                return real.run(path, args, platform::kDefaultCommandTimeoutMs);
            });
        platform::CommandRunner::install(&fake);
    }
    // Uninstalling restores the real runner, so a later test never calls a handler that captured
    // this object's members.
    ~FixtureTools() { platform::CommandRunner::install(nullptr); }
};

// A repository "shop" with two linked worktrees, all committed.
struct Repo {
    GitSandbox sandbox;
    QString main, one, two;
    Repo() {
        main = sandbox.init("shop");
        GitSandbox::write(main + "/README", "x");
        // The first commit must exist before worktree add below can branch from it.
        GitSandbox::commitAll(main, "first");
        // Workloads are keyed by the worktree's folder name and the report reads every process
        // on the machine, so the name is unique to this run.
        one = sandbox.at(QStringLiteral("wt/feature-one%1").arg(QCoreApplication::applicationPid()));
        two = sandbox.at("wt/feature-two");
        // -b makes a new branch per worktree, named "one" and "two".
        GitSandbox::git(main, {"worktree", "add", "-q", "-b", "one", one});
        GitSandbox::git(main, {"worktree", "add", "-q", "-b", "two", two});
    }
};

} // namespace

TEST(WorkloadReport, HeadLines) {
    Workload app = workload(Workload::Kind::app, "Safari");
    app.cpu = 12.5;
    app.gb = 1.234;
    app.processes = 7;
    Workload wt = workload(Workload::Kind::worktree, "feature-x");
    wt.cpu = 1234.6;
    wt.gb = 12.5;
    wt.processes = 123;
    wt.hasAgent = true;
    // No process records are passed, so the figures come only from the workloads' own fields.
    const QStringList out = WorkloadReport::lines({app, wt}, {}, kNow);
    ASSERT_EQ(out.size(), 2); // no roots, no pids: no further lines
    EXPECT_EQ(out[0], "app          12% cpu  1.23 GB   7 procs  Safari "); // 12.5 to even
    // Only the worktree line shows the agent mark and the lead; 1234.6% rounds to 1235 and pads
    // the column to four digits.
    EXPECT_EQ(out[1],
              "worktree   1235% cpu 12.50 GB 123 procs  feature-x [agent] \u00B7 lead: node");
}

TEST(WorkloadReport, StatusLines) {
    TempHome home;
    const QString plain = home.file("plain");
    QDir().mkpath(plain);
    // Cut-off JSON, so this folder takes the unreadable-status branch rather than the missing-file
    // one.
    home.write("torn/.agent-status.json", "{\"goal\":");
    // 120 characters, longer than the 90 the target line keeps.
    const QString target(120, u't');
    home.write("plan/.agent-status.json",
               R"({"state":"in_progress","updatedAt":"2030-03-17T13:46:40Z","target":")" +
                   target.toUtf8() +
                   R"(","subtasks":[{"text":"a","done":true},{"text":"b","done":false}]})");
    home.write("nostate/.agent-status.json", R"({"goal":"g","updatedAt":"2030-03-17T17:46:40Z"})");

    const QStringList out =
        WorkloadReport::lines({workload(Workload::Kind::app, "a", plain),
                               workload(Workload::Kind::app, "b", home.file("torn")),
                               workload(Workload::Kind::app, "c", home.file("plan")),
                               workload(Workload::Kind::app, "d", home.file("nostate"))},
                              {}, kNow);
    const QString pad(11, u' ');
    // Four workloads give four head lines and four status lines; the plan file adds one target
    // line, so 9.
    ASSERT_EQ(out.size(), 9);
    EXPECT_EQ(out[1], pad + "? \u00B7 no status file yet");
    EXPECT_EQ(out[3], pad + "? \u00B7 status file couldn't be read");
    // 2030-03-17T13:46:40Z is 4.9 hours before the report's time: 4 whole hours.
    EXPECT_EQ(out[5], pad + "? \u00B7 plan 1/2 in_progress \u00B7 updated 4h ago");
    EXPECT_EQ(out[6], pad + "target: " + target.left(90));
    // No state prints "?", no subtasks counts 0/0, and an update stamped at the report time itself
    // is 0h ago.
    EXPECT_EQ(out[8], pad + "? \u00B7 plan 0/0 ? \u00B7 updated 0h ago");
}

TEST(WorkloadReport, RunningAndListeningLines) {
    // Pids 1 to 3 run the same test-worker script and collapse into "Tests ×3"; lsof names pid 4
    // with two listening addresses.
    FixtureTools tools("  1 node /x/node_modules/vitest/dist/workers/forks.js\n"
                       "  2 node /x/node_modules/vitest/dist/workers/forks.js\n"
                       "  3 node /x/node_modules/vitest/dist/workers/forks.js\n"
                       "  4 node /x/node_modules/.bin/vite --port 5173\n",
                       "p4\nn127.0.0.1:5173\nn*:24678\n");
    Workload wt = workload(Workload::Kind::worktree, "feature-x");
    wt.pids = {1, 2, 3, 4};
    Workload empty = workload(Workload::Kind::worktree, "idle");
    Workload app = workload(Workload::Kind::app, "Vite");
    app.pids = {4};
    std::vector<ProcRecord> records(2);
    records[0].pid = 4;
    records[0].cpu = 1;
    records[1].pid = 4; // the later record counts
    records[1].cpu = 90;
    // The worktree gets a head line, a running line and a listening line; the idle worktree and
    // the app get only head lines, which makes five.
    const QStringList out = WorkloadReport::lines({wt, empty, app}, records, kNow);
    const QString pad(11, u' ');
    ASSERT_EQ(out.size(), 5) << out.join('\n').toStdString();
    EXPECT_EQ(out[1], pad + "running: Vite, Tests \u00D73");
    EXPECT_EQ(out[2], pad + "listening: Vite :24678, Vite :5173");
    EXPECT_TRUE(out[3].startsWith("worktree")); // an idle worktree has no pids to detail
    EXPECT_TRUE(out[4].startsWith("app"));      // apps are never detailed
}

TEST(WorkloadReport, OneRepoLinePerRepositoryOfBusyLinkedWorktrees) {
    Repo repo;
    // The new file sits in a worktree, yet the repo line below counts 0 uncommitted, so that
    // figure does not come from this worktree's status.
    GitSandbox::write(repo.one + "/new-file", "y"); // one uncommitted entry in a worktree
    const QStringList out =
        WorkloadReport::lines({workload(Workload::Kind::worktree, QFileInfo(repo.one).fileName(), repo.one),
                               workload(Workload::Kind::worktree, "feature-two", repo.two),
                               workload(Workload::Kind::app, "shop", repo.main)},
                              {}, kNow);
    QStringList repoLines;
    for (const QString& l : out)
        if (l.startsWith("repo ")) repoLines << l;
    ASSERT_EQ(repoLines.size(), 1) << out.join('\n').toStdString();
    EXPECT_EQ(repoLines[0], "repo shop: main \u00B7 never fetched \u00B7 0 behind \u00B7 0 ahead "
                            "\u00B7 0 uncommitted");
    // The status line names the worktree by its branch "one", not by its pid-suffixed folder name.
    EXPECT_EQ(out[1], QString(11, u' ') + "one \u00B7 no status file yet");

    // A busy main checkout alone names no repository.
    const QStringList alone =
        WorkloadReport::lines({workload(Workload::Kind::app, "shop", repo.main)}, {}, kNow);
    for (const QString& l : alone)
        EXPECT_FALSE(l.startsWith("repo ")) << l.toStdString();
}

// A repository whose status git never finishes (here a FIFO for its index) was printed as
// clean; it is left out, and the repository beside it is still printed.
TEST(WorkloadReport, ARepositoryGitWaitsOnHasNoRepoLine) {
    Repo repo;
    const QString stuck = repo.sandbox.init("stuck");
    GitSandbox::commitAll(stuck, "first");
    const QString stuckOne = repo.sandbox.at("wt/stuck-one");
    GitSandbox::git(stuck, {"worktree", "add", "-q", "-b", "one", stuckOne});
    QFile::remove(stuck + "/.git/index");
    // Opening a FIFO blocks until a writer appears, so git waits on this index and never finishes
    // its status.
    ASSERT_EQ(::mkfifo(QFile::encodeName(stuck + "/.git/index").constData(), 0600), 0);
    // The normal one has answered before and so keeps a limit no busy machine runs into.
    ASSERT_TRUE(WorktreeGit::repoStatus(repo.main));
    GitTimeLimits limits({1'500, 60'000});

    // Only worktree workloads are passed; the shop repository is named here through feature-two
    // alone.
    const QStringList out =
        WorkloadReport::lines({workload(Workload::Kind::worktree, "stuck-one", stuckOne),
                               workload(Workload::Kind::worktree, "feature-two", repo.two)},
                              {}, kNow);
    QStringList repoLines;
    for (const QString& l : out)
        if (l.startsWith("repo ")) repoLines << l;
    EXPECT_EQ(repoLines, QStringList{"repo shop: main \u00B7 never fetched \u00B7 0 behind \u00B7 "
                                     "0 ahead \u00B7 0 uncommitted"})
        << out.join('\n').toStdString();
}

TEST(WorkloadReport, PrintWorkloadsSwitchOnABusyWorktree) {
    Repo repo;
    TempHome home;
    // The home is the sandbox root, the same tree that holds the repository and the copied helper.
    home.env().setHome(repo.sandbox.path());
    GitSandbox::write(repo.one + "/.agent-status.json",
                      R"({"state":"in_progress","subtasks":[{"text":"a","done":true},)"
                      R"({"text":"b","done":false}]})");
    // Run from outside any checkout, so that only its working folder places it.
    const QString program = TestListener::copyHelper(repo.sandbox.at("bin"));
    ASSERT_FALSE(program.isEmpty());
    TestListener busy(repo.one, {"127.0.0.1"}, {}, true, {}, program);
    ASSERT_TRUE(busy.ready());

    testing::internal::CaptureStdout();
    // Stdout is captured around the call, so the assertions read exactly what the command printed.
    const auto code = DebugCLI::handle({"tolvenor", "--print-workloads", "--send-command"});
    const QStringList out =
        QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n');
    EXPECT_EQ(code, 0);

    // The regular expression finds the head line whatever the CPU and memory figures are; only the
    // title and lead shape are fixed.
    const qsizetype head = out.indexOf(QRegularExpression(
        R"(^worktree +\d+% cpu +\d+\.\d\d GB +\d+ procs  feature-one\d+ · lead: .*$)"));
    ASSERT_GE(head, 0) << out.join('\n').toStdString();
    // Characters 8 to 14 are the padded CPU column after "worktree"; in "worktree   1235% cpu"
    // they read "   1235".
    const double cpu = out[head].mid(8, 7).trimmed().toDouble();
    // A spinning process shows a share even when the suite loads every core.
    EXPECT_GT(cpu, 1) << out[head].toStdString();
    ASSERT_GT(out.size(), head + 3);
    // The agent status file written above gives plan 1/2, and since it was written moments ago it
    // reads 0h.
    EXPECT_EQ(out[head + 1], QString(11, u' ') + "one · plan 1/2 in_progress · updated 0h ago");
    EXPECT_EQ(out[head + 2], QString(11, u' ') + "running: tolvenor-test-listener");
    // The port comes from the listener itself, since it is not fixed in advance.
    EXPECT_EQ(out[head + 3], QString(11, u' ') + "listening: tolvenor-test-listener :" +
                                 QString::number(busy.ports()[0]));
    EXPECT_TRUE(
        out.contains("repo shop: main · never fetched · 0 behind · 0 ahead · 0 uncommitted"))
        << out.join('\n').toStdString();
}
