/*
 * Tests the monitor's process-control paths against real child processes: stopping a listed
 * process, pausing and resuming it, shutting down a simulator through the installed command
 * runner, and reaping a finished worktree. A friend probe seeds the monitor's last record table
 * and calls the private stop and pause routines with explicit listings, so each test decides which
 * processes count as known. Completions are counted through callbacks and awaited by polling, and
 * then the children's final state or ending signal is checked.
 */
#include "platform/fake/FakeCommandRunner.h"
#include "platform/ProcessTable.h"
#include "platform/Runtime.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <sys/wait.h>

// setRecords swaps in a new shared, read-only record table for the control routines to consult.
// The two wrappers hand over an explicit listing instead of whatever the scanner holds.
struct ProcessControlProbe {
    static void setRecords(ProcessMonitor& m, std::map<int32_t, ProcRecord> records) {
        m.lastRecords_ = std::make_shared<const ProcessMonitor::RecordTable>(std::move(records));
    }
    static bool stop(ProcessMonitor& m, int32_t pid, std::vector<ProcessControl::Listed> listed,
                     std::vector<ProcessControl::Simulator> sims, std::function<void()> then) {
        return m.stopAmong(pid, listed, sims, std::move(then));
    }
    static bool pause(ProcessMonitor& m, int32_t pid, bool resume,
                      std::vector<ProcessControl::Listed> listed, std::function<void()> then) {
        // Pausing is not tried on simulators here, so their list is passed empty.
        return m.pauseAmong(pid, resume, listed, {}, std::move(then));
    }
};

namespace {

// Reads the real process table. If the identity can't be read, the parent becomes 0 and the name a
// question mark. A missing executable path becomes an empty string.
ProcRecord liveRecord(int32_t pid) {
    auto& table = platform::ProcessTable::current();
    auto id = table.identity(pid);
    ProcRecord r;
    r.pid = pid;
    r.ppid = id ? id->ppid : 0;
    r.name = id ? id->shortName : QStringLiteral("?");
    r.path = table.executablePath(pid).value_or(QString());
    r.cwd = table.workingFolder(pid);
    return r;
}

// Duplicate pids collapse, since each pid is one map key.
std::map<int32_t, ProcRecord> liveTable(std::initializer_list<int32_t> pids) {
    std::map<int32_t, ProcRecord> t;
    for (int32_t pid : pids)
        t[pid] = liveRecord(pid);
    return t;
}

// Raises the runtime's inert flag for one scope and lowers it in the destructor, so a failed
// assertion inside the scope still leaves it false for later tests.
struct InertForThisTest {
    InertForThisTest() { Runtime::inert = true; }
    ~InertForThisTest() { Runtime::inert = false; }
};

// Root and agent default to none, so a call with only a title and pids builds a bare worktree
// workload.
Workload worktree(const QString& title, std::vector<int32_t> pids,
                  std::optional<QString> root = std::nullopt, bool hasAgent = false) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.pids = std::move(pids);
    w.root = std::move(root);
    w.hasAgent = hasAgent;
    return w;
}

} // namespace

TEST(ProcessMonitorControl, StopEndsTheFamilyThenRescansAndCompletes) {
    TempHome home;
    const QString project = home.file("code/web");
    ASSERT_TRUE(QDir().mkpath(project));
    ChildProcess server("/bin/sleep", {"300"}, project);
    ASSERT_TRUE(server.started());
    ProcessMonitor m;
    ProcessControlProbe::setRecords(m, liveTable({ProcInfo::ownPID(), server.pid()}));
    const std::vector<ProcessControl::Listed> listed{
        {server.pid(), ProcInfo::startTime(server.pid())}};

    int completions = 0;
    // A pid 100000 past the child is not in the listing, so stop refuses and the callback must not
    // run. Both refusals leave completions at zero, which the wait for exactly one completion
    // relies on.
    EXPECT_FALSE(
        ProcessControlProbe::stop(m, server.pid() + 100000, listed, {}, [&] { ++completions; }));
    EXPECT_FALSE(m.stop(server.pid(), [&] { ++completions; })) << "the scanner lists nothing";

    int readings = 0;
    QObject::connect(&m, &ProcessMonitor::lastRecordsChanged, [&] { ++readings; });
    ASSERT_TRUE(ProcessControlProbe::stop(m, server.pid(), listed, {}, [&] {
        // The completion must arrive on the application's main thread.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++completions;
    }));
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }, 15000));
    // endOf reports how the child ended; the stop must have ended it with SIGTERM.
    EXPECT_EQ(endOf(server.pid()).si_status, SIGTERM);
    // The ending asked for a fresh reading at once.
    EXPECT_TRUE(waitUntil([&] { return readings > 0; }, 15000));
}

TEST(ProcessMonitorControl, PauseAndResumeThroughTheMonitor) {
    TempHome home;
    const QString project = home.file("code/api");
    ASSERT_TRUE(QDir().mkpath(project));
    ChildProcess server("/bin/sleep", {"300"}, project);
    ASSERT_TRUE(server.started());
    ProcessMonitor m;
    ProcessControlProbe::setRecords(m, liveTable({ProcInfo::ownPID(), server.pid()}));
    const std::vector<ProcessControl::Listed> listed{
        {server.pid(), ProcInfo::startTime(server.pid())}};

    bool paused = false, resumed = false;
    // resume=false pauses. State letter T means stopped; after resuming, the test waits for S,
    // since the state change may show up late.
    ASSERT_TRUE(ProcessControlProbe::pause(m, server.pid(), false, listed, [&] { paused = true; }));
    ASSERT_TRUE(waitUntil([&] { return paused; }));
    EXPECT_EQ(stateOf(server.pid()), 'T');
    ASSERT_TRUE(ProcessControlProbe::pause(m, server.pid(), true, listed, [&] { resumed = true; }));
    ASSERT_TRUE(waitUntil([&] { return resumed; }));
    EXPECT_TRUE(waitUntil([&] { return stateOf(server.pid()) == 'S'; }));
}

// The fake runner records commands instead of running them. Pid 4242 is listed only as a simulator
// with id SIM-1, so stopping it issues one command whose last argument is that id.
TEST(ProcessMonitorControl, ASimulatorIsShutDownAndTheCompletionOutlivesTheMonitor) {
    platform::FakeCommandRunner runner;
    platform::CommandRunner::install(&runner);
    auto* m = new ProcessMonitor;
    bool done = false;
    ASSERT_TRUE(ProcessControlProbe::stop(*m, 4242, {}, {{4242, QStringLiteral("SIM-1")}},
                                          [&] { done = true; }));
    // The monitor is deleted before waiting, so the completion must still fire after its owner is
    // gone.
    delete m;
    EXPECT_TRUE(waitUntil([&] { return done; }));
    // Uninstalled before the assertions, so a failing ASSERT cannot leave the fake installed for
    // later tests.
    platform::CommandRunner::install(nullptr);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].args.last(), QStringLiteral("SIM-1"));
}

TEST(ProcessMonitorControl, ReapsAFinishedWorktreeOnly) {
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + "/.claude/worktrees/wt-a";
    ASSERT_TRUE(QDir().mkpath(root));
    ChildProcess a("/bin/sleep", {"300"}, root);
    ChildProcess b("/bin/sleep", {"300"}, root);
    ASSERT_TRUE(a.started() && b.started());
    // This pid has no record in the table set below. Listing it in wt-a shows that an unrecorded
    // member does not stop the reap.
    const int32_t unrecorded = 4'000'000;

    ProcessMonitor m;
    ProcessControlProbe::setRecords(m, liveTable({a.pid(), b.pid()}));
    Workload app;
    app.kind = Workload::Kind::app;
    app.title = "sleep";
    app.pids = {a.pid(), b.pid()};
    // Process a belongs to all three workloads; only the agent-free worktree named wt-a with a
    // root is a reap candidate.
    m.setWorkloads({app, worktree("wt-busy", {a.pid()}, std::nullopt, true),
                    worktree("wt-a", {unrecorded, a.pid(), b.pid()}, root)});

    EXPECT_FALSE(m.reap("sleep")) << "only worktree workloads are reaped";
    EXPECT_FALSE(m.reap("wt-busy")) << "an agent still runs there";
    EXPECT_FALSE(m.reap("wt-")) << "names match exactly";

    QFile progress(root + "/.agent-status.json");
    ASSERT_TRUE(progress.open(QIODevice::WriteOnly));
    // One of two subtasks is not done, so the status file marks the worktree as still working.
    progress.write(R"({"subtasks":[{"text":"a","done":true},{"text":"b","done":false}]})");
    progress.close();
    EXPECT_FALSE(m.reap("wt-a")) << "work is pending";
    {
        InertForThisTest inert;
        ASSERT_TRUE(progress.remove());
        EXPECT_FALSE(m.reap("wt-a")) << "inert";
        EXPECT_FALSE(ProcessControlProbe::stop(m, a.pid(),
                                               {{a.pid(), ProcInfo::startTime(a.pid())}}, {}, {}));
    }
    // After the refused attempts, both sleepers must still be running or sleeping, which shows no
    // signal reached them.
    QThread::msleep(100);
    for (int32_t pid : {a.pid(), b.pid()})
        EXPECT_TRUE(QByteArray("RS").contains(stateOf(pid)));

    // With the status file removed and inert lowered, the reap goes ahead and both members end by
    // SIGTERM.
    EXPECT_TRUE(m.reap("wt-a"));
    EXPECT_EQ(endOf(a.pid()).si_status, SIGTERM);
    EXPECT_EQ(endOf(b.pid()).si_status, SIGTERM);
}
