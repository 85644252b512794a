/*
 * Exercises how processes are chosen, checked and signalled for a stop or a pause. Target choice
 * runs over fixture tables with injected readers for start time, path and parent, so each rule can
 * be forced one at a time. Signalling runs against an in-memory fake that records each delivered
 * signal, and against real children started by the test. A target is signalled only while its pid
 * still shows the recorded path and start time. Real runs go through the detached worker path, and
 * the end-of-program cases run in a separate process.
 */
#include "process/ProcessControl.h"

#include "platform/fake/FakeCommandRunner.h"
#include "platform/OffMainThread.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <set>
#include <sys/wait.h>

namespace {

using StopTarget = ProcessControl::StopTarget;
using Listed = ProcessControl::Listed;
using Table = std::map<int32_t, ProcRecord>;

// Used as both the listed start and the injected current start, so identity checks pass unless a
// case changes one side.
const QDateTime kListedStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The name is the last path segment, e.g. "/bin/zsh" gives "zsh"; an empty cwd stands for an
// unreadable working folder.
ProcRecord rec(int32_t pid, int32_t ppid, const QString& path, std::optional<QString> cwd) {
    return ProcRecord{.pid = pid,
                      .ppid = ppid,
                      .name = path.mid(path.lastIndexOf(u'/') + 1),
                      .path = path,
                      .cwd = std::move(cwd)};
}

Table tableOf(std::initializer_list<ProcRecord> records) {
    Table t;
    for (const ProcRecord& r : records)
        t[r.pid] = r;
    return t;
}

// A refusal (empty optional) and an empty target list both come out as no pids.
std::vector<int32_t> pidsOf(const std::optional<std::vector<StopTarget>>& targets) {
    std::vector<int32_t> out;
    if (targets)
        for (const StopTarget& t : *targets)
            out.push_back(t.pid);
    return out;
}

// Chooses targets over a fixture table: start times answer the listed time, paths and live
// parents answer from the table unless a case overrides one pid.
struct Chooser {
    Table table;
    std::vector<Listed> listed;
    std::map<int32_t, std::optional<QString>> pathOverride;
    std::map<int32_t, std::optional<int32_t>> parentOverride;
    // When false, the parent reader stays empty and the choice skips the live parent checks, as
    // the end of the identity test shows.
    bool checkParents = true;

    std::optional<std::vector<StopTarget>> operator()(int32_t pid) const {
        // Every pid answers the listed start, so start-time refusals come only from the listed
        // entries or from direct calls with other readers.
        auto start = [](int32_t) { return std::optional<QDateTime>(kListedStart); };
        auto path = [this](int32_t p) -> std::optional<QString> {
            // An override holding nullopt makes that pid's path read as unreadable.
            if (auto o = pathOverride.find(p); o != pathOverride.end()) return o->second;
            if (auto it = table.find(p); it != table.end()) return it->second.path;
            return std::nullopt;
        };
        ProcessControl::ParentFn parent;
        if (checkParents)
            parent = [this](int32_t p) -> std::optional<int32_t> {
                if (auto o = parentOverride.find(p); o != parentOverride.end()) return o->second;
                if (auto it = table.find(p); it != table.end()) return it->second.ppid;
                return std::nullopt;
            };
        // 999 stands as the own pid, so choosing 999 must be refused.
        return ProcessControl::stopTargets(pid, listed, table, start, path, 999, parent);
    }
};

// A process table in memory whose processes leave when signalled (unless told to ignore
// SIGTERM); records every delivered signal.
struct FakeSystem {
    struct Proc {
        QString path;
        QDateTime started;
        int32_t ppid = 1;
    };
    // Only pids still in this map answer the readers, so a process that left on a signal reads as
    // gone.
    std::map<int32_t, Proc> procs;
    std::set<int32_t> ignoresTerm;
    std::vector<std::pair<int32_t, int>> sent;

    ProcessControl::System system() {
        ProcessControl::System s;
        s.startTime = [this](int32_t pid) -> std::optional<QDateTime> {
            if (auto it = procs.find(pid); it != procs.end()) return it->second.started;
            return std::nullopt;
        };
        s.executablePath = [this](int32_t pid) -> std::optional<QString> {
            if (auto it = procs.find(pid); it != procs.end()) return it->second.path;
            return std::nullopt;
        };
        s.parent = [this](int32_t pid) -> std::optional<int32_t> {
            if (auto it = procs.find(pid); it != procs.end()) return it->second.ppid;
            return std::nullopt;
        };
        // stillSame is asked before anything is recorded; a false answer means no signal and a
        // false return.
        s.send = [this](int32_t pid, int sig, const std::function<bool()>& stillSame) {
            if (!stillSame()) return false;
            sent.emplace_back(pid, sig);
            // SIGKILL always removes the process, SIGTERM removes it unless its pid is in
            // ignoresTerm, and SIGSTOP or any other signal leaves it in place.
            if (sig == SIGKILL || (sig == SIGTERM && !ignoresTerm.count(pid))) procs.erase(pid);
            return true;
        };
        // Matches the own pid the Chooser passes.
        s.ownPID = 999;
        return s;
    }
};

// Reads one live process into a record; an unreadable identity leaves parent 0 and name "?", an
// unreadable path leaves the path empty.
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

Table liveTable(std::initializer_list<int32_t> pids) {
    Table t;
    for (int32_t pid : pids)
        t[pid] = liveRecord(pid);
    return t;
}

// The only child of `parent` once it runs `executable`.
std::optional<int32_t> childRunning(int32_t parent, const QString& executable) {
    std::optional<int32_t> found;
    // Polls the whole process table until some pid has this parent and this executable; empty if
    // waitUntil gives up first.
    waitUntil([&] {
        for (int32_t pid : platform::ProcessTable::current().pids()) {
            if (ProcInfo::parent(pid) == parent && ProcInfo::executablePath(pid) == executable) {
                found = pid;
                return true;
            }
        }
        return false;
    });
    return found;
}

// A process counts as gone once its executable can no longer be read.
bool gone(int32_t pid) {
    return !ProcInfo::executablePath(pid).has_value();
}

// A grandchild that would outlive its launcher: killed, by its identity, when the test ends.
class EndsWithTest {
public:
    // Captures pid, path and start time now, so the destructor reaches only a process that still
    // matches them.
    explicit EndsWithTest(int32_t pid)
        : target_{pid, ProcInfo::executablePath(pid).value_or(QString()),
                  ProcInfo::startTime(pid)} {}
    // Zero grace: SIGTERM, then SIGKILL at once if it stays, as the no-grace fake case shows.
    ~EndsWithTest() { ProcessControl::terminate({target_}, 0); }

private:
    StopTarget target_;
};

} // namespace

TEST(ProcessControl, ChoosesTheListedProcessItsLaunchersAndTheirFamilies) {
    TempHome home;
    const QString h = home.path();
    const QString node = QStringLiteral("/opt/homebrew/bin/node");
    const QString npm = QStringLiteral("/opt/homebrew/bin/npm");
    const QString api = h + "/code/api";
    Chooser choose;
    choose.table = tableOf({
        rec(100, 1, QStringLiteral("/bin/zsh"), api),
        // Six launchers in a row: only four are climbed.
        rec(201, 100, npm, api),
        rec(202, 201, npm, api),
        rec(203, 202, node, api),
        rec(204, 203, node, api),
        rec(205, 204, node, api),
        rec(206, 205, node, api + "/server"),
        // A family with an app's process and a system program in it: both are left out, a
        // child below them is still judged on its own.
        rec(300, 1, node, api),
        rec(301, 300, "/Applications/X.app/Contents/MacOS/x", api),
        rec(302, 301, node, api),
        rec(303, 300, QStringLiteral("/sbin/helper"), api),
        rec(304, 300, QStringLiteral("/usr/bin/helper"), api),
        rec(305, 300, QStringLiteral("/opt/tolvenor/tolvenor-tests"), api),
        // Launchers that are not climbed.
        rec(400, 1, node, QStringLiteral("/srv/app")),
        rec(401, 400, node, QStringLiteral("/srv/app")),
        rec(410, 1, node, api),
        rec(411, 410, node, h + "/code/api2"),
        rec(420, 1, node, std::nullopt),
        rec(421, 420, node, api),
        rec(430, 1, h + "/.volta/tools/claude-code/bin/node", api),
        rec(431, 430, node, api),
        rec(440, 1, QStringLiteral("/usr/sbin/node"), api),
        rec(441, 440, node, api),
        rec(450, 1, QStringLiteral("/usr/local/bin/mytool"), api),
        rec(451, 450, node, api),
        // Tops that are refused outright.
        rec(500, 1, QStringLiteral("/usr/sbin/daemon"), api),
        rec(501, 1, QStringLiteral("/opt/tolvenor/tolvenor-tests"), api),
        rec(502, 1, QStringLiteral("/Users/o/Foo.app/Contents/MacOS/foo"), api),
        rec(503, 1, QString(), api),
    });
    // Pids 1 and 0 are listed too, so their refusal comes from the pid rules and not from a
    // missing entry; 205 is left out to test the listed check.
    for (int32_t pid : {1, 0, 206, 300, 401, 411, 421, 431, 441, 451, 500, 501, 502, 503})
        choose.listed.push_back({pid, kListedStart});

    // Case 206: 205, 204, 203 and 202 are climbed; 201 would be a fifth climb and is not, so the
    // top is 202 and its family adds 203 to 206.
    struct Case {
        const char* what;
        int32_t pid;
        std::vector<int32_t> expected; // empty: refused
    } cases[] = {
        {"a chain of launchers is climbed four times", 206, {202, 203, 204, 205, 206}},
        {"apps, system programs and our own names are left out of a family", 300, {300, 302, 304}},
        {"launcher outside the home folder", 401, {401}},
        {"child working in a sibling folder", 411, {411}},
        {"launcher without a working folder", 421, {421}},
        {"an agent is never a launcher", 431, {431}},
        {"a system program is never a launcher", 441, {441}},
        {"a tool the catalogue does not know is not a launcher", 451, {451}},
        {"pid 1", 1, {}},
        {"pid 0", 0, {}},
        {"a system program", 500, {}},
        {"our own name", 501, {}},
        {"an app's process", 502, {}},
        {"no executable path", 503, {}},
        {"a pid that is not listed", 205, {}},
        {"the own pid", 999, {}},
    };
    // Case 300 drops the app process 301, the /sbin helper 303 and the own-name 305, yet keeps 302
    // below 301 and the /usr/bin helper 304. Case 411: "api" is a string prefix of "api2" but not
    // its parent folder, so the launcher 410 is not climbed. Case 431: the launcher's executable
    // sits in the home folder's tool tree, which counts as an agent.
    for (const Case& c : cases) {
        auto targets = choose(c.pid);
        if (c.expected.empty()) {
            EXPECT_FALSE(targets) << c.what;
        } else {
            ASSERT_TRUE(targets) << c.what;
            auto got = pidsOf(targets);
            // Only the top is checked for order; the rest is sorted before comparing, since the
            // family order is not pinned here.
            EXPECT_EQ(got.front(), c.expected.front()) << c.what << ": the top comes first";
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }

    // The working folder of the child may be below the launcher's.
    EXPECT_EQ(pidsOf(choose(206)).front(), 202);
    // Every target carries the path of its record and the start time read now.
    const auto chain = choose(206);
    ASSERT_TRUE(chain);
    // The chooser's start reader answers kListedStart for every pid, so each target's started
    // equals it.
    for (const StopTarget& t : *chain) {
        EXPECT_EQ(t.path, choose.table.at(t.pid).path);
        EXPECT_EQ(t.started, kListedStart);
    }
}

TEST(ProcessControl, RefusesWhenTheIdentityDoesNotHold) {
    TempHome home;
    const QString api = home.path() + "/code/api";
    const QString node = QStringLiteral("/opt/homebrew/bin/node");
    Chooser choose;
    // 10 -> 11 -> 12 share one path and folder, so choosing 11 climbs to 10 and takes 12 as
    // family.
    choose.table = tableOf({rec(10, 1, node, api), rec(11, 10, node, api), rec(12, 11, node, api),
                            rec(20, 1, node, api), rec(30, 1, node, api)});
    // 30 is listed first without a start, then with one; only the first entry is used.
    choose.listed = {
        {11, kListedStart}, {20, std::nullopt}, {30, std::nullopt}, {30, kListedStart}};
    ASSERT_EQ(pidsOf(choose(11)), (std::vector<int32_t>{10, 11, 12}));

    EXPECT_FALSE(choose(20)) << "listed without a start time";
    EXPECT_FALSE(choose(30)) << "the first listed entry of a pid counts";

    // Only the listed pid's path changes, yet the whole choice is refused.
    choose.pathOverride = {{11, QStringLiteral("/opt/homebrew/bin/deno")}};
    EXPECT_FALSE(choose(11)) << "replaced executable";
    choose.pathOverride = {{11, std::nullopt}};
    EXPECT_FALSE(choose(11)) << "unreadable executable";
    choose.pathOverride.clear();

    // Called without a parent reader, so only the start and path readers decide; a start 30 s
    // after the listed one means the pid now names a newer process.
    auto later = ProcessControl::stopTargets(
        11, choose.listed, choose.table,
        [](int32_t) { return std::optional<QDateTime>(kListedStart.addSecs(30)); },
        [](int32_t) { return std::optional<QString>("/opt/homebrew/bin/node"); }, 999);
    EXPECT_FALSE(later) << "a reused pid (later start)";
    auto noStart = ProcessControl::stopTargets(
        11, choose.listed, choose.table, [](int32_t) { return std::optional<QDateTime>(); },
        [](int32_t) { return std::optional<QString>("/opt/homebrew/bin/node"); }, 999);
    EXPECT_FALSE(noStart) << "start time unreadable now";

    // Live parent links that no longer match the table: the launcher is not climbed once the
    // listed process has another parent, and a member whose pid now names a process with
    // another parent is left out.
    choose.parentOverride = {{11, 1}};
    EXPECT_EQ(pidsOf(choose(11)), (std::vector<int32_t>{11, 12}));
    choose.parentOverride = {{12, 4242}};
    // 4242 differs from the table's parent 11, so 12 is dropped while 10 and 11 remain.
    EXPECT_EQ(pidsOf(choose(11)), (std::vector<int32_t>{10, 11}));
    choose.checkParents = false;
    // Without a parent reader the stale links are not checked, and all three come back.
    EXPECT_EQ(pidsOf(choose(11)), (std::vector<int32_t>{10, 11, 12}));
}

TEST(ProcessControl, SimulatorsAreShutDownNeverPaused) {
    TempHome home;
    const QString api = home.path() + "/code/api";
    FakeSystem fake;
    fake.procs[50] = {"/opt/sim/launchd_sim", kListedStart, 1};
    fake.procs[60] = {"/opt/sim/launchd_sim", kListedStart, 1};
    const Table table =
        tableOf({rec(50, 1, "/opt/sim/launchd_sim", api), rec(60, 1, "/opt/sim/launchd_sim", api)});
    const std::vector<Listed> listed{{50, kListedStart}, {60, kListedStart}};
    // 50 carries a device id and 60 none.
    const std::vector<ProcessControl::Simulator> sims{{50, QStringLiteral("ABCD-1234")},
                                                      {60, std::nullopt}};

    // With a device id the stop goes through the device shutdown instead of signals, so the plan
    // holds no targets.
    auto withDevice = ProcessControl::planStop(50, listed, sims, table, fake.system());
    ASSERT_TRUE(withDevice);
    EXPECT_EQ(withDevice->simulatorDevice, QStringLiteral("ABCD-1234"));
    EXPECT_TRUE(withDevice->targets.empty());

    // Without an id the simulator process is stopped by signal like any other target.
    auto withoutDevice = ProcessControl::planStop(60, listed, sims, table, fake.system());
    ASSERT_TRUE(withoutDevice);
    EXPECT_FALSE(withoutDevice->simulatorDevice);
    EXPECT_EQ(pidsOf(withoutDevice->targets), (std::vector<int32_t>{60}));

    // A pause is refused for both, device or not, and neither plan sent a signal.
    EXPECT_FALSE(ProcessControl::planPause(50, listed, sims, table, fake.system()));
    EXPECT_FALSE(ProcessControl::planPause(60, listed, sims, table, fake.system()));
    EXPECT_TRUE(fake.sent.empty());

    platform::FakeCommandRunner runner;
    // The fake runner records the call instead of running it; installing nullptr removes it before
    // the second call.
    platform::CommandRunner::install(&runner);
    ProcessControl::shutdownSimulator(QStringLiteral("ABCD-1234"));
    platform::CommandRunner::install(nullptr);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].path, QStringLiteral("/usr/bin/xcrun"));
    EXPECT_EQ(runner.calls()[0].args,
              (QStringList{QStringLiteral("simctl"), QStringLiteral("shutdown"),
                           QStringLiteral("ABCD-1234")}));
    // Here the tool is absent: the call fails quietly.
    ProcessControl::shutdownSimulator(QStringLiteral("ABCD-1234"));
}

TEST(ProcessControl, TerminateSignalsDescendantsFirstAndOnlyTheSameProcesses) {
    FakeSystem fake;
    const QString node = QStringLiteral("/opt/homebrew/bin/node");
    for (int32_t pid : {10, 11, 12, 13})
        fake.procs[pid] = {node, kListedStart, 1};
    // 12's recorded start is 5 s before the fake's and 13's path differs from the fake's, so
    // neither passes stillSame.
    const std::vector<StopTarget> targets{{10, node, kListedStart},
                                          {11, node, kListedStart},
                                          {12, node, kListedStart.addSecs(-5)}, // reused since
                                          {13, QStringLiteral("/usr/bin/other"), kListedStart}};

    // Everything leaves on SIGTERM: the wait ends early and no SIGKILL follows.
    ProcessControl::terminate(targets, 5, fake.system());
    // Targets come top first, so SIGTERM goes in reverse list order, 11 before 10; 12 and 13 are
    // skipped.
    EXPECT_EQ(fake.sent, (std::vector<std::pair<int32_t, int>>{{11, SIGTERM}, {10, SIGTERM}}));
    EXPECT_TRUE(fake.procs.count(12) && fake.procs.count(13));

    // One ignores SIGTERM: it alone gets SIGKILL once the grace is over.
    fake = FakeSystem{};
    for (int32_t pid : {10, 11})
        fake.procs[pid] = {node, kListedStart, 1};
    fake.ignoresTerm = {10};
    // With a 0.3 s grace, 11 leaves on SIGTERM and 10 stays; once the grace ends only 10 still
    // matches, so it alone gets SIGKILL.
    ProcessControl::terminate({targets[0], targets[1]}, 0.3, fake.system());
    EXPECT_EQ(fake.sent,
              (std::vector<std::pair<int32_t, int>>{{11, SIGTERM}, {10, SIGTERM}, {10, SIGKILL}}));

    // With no grace, SIGKILL follows at once.
    fake = FakeSystem{};
    fake.procs[10] = {node, kListedStart, 1};
    fake.ignoresTerm = {10};
    ProcessControl::terminate({targets[0]}, 0, fake.system());
    EXPECT_EQ(fake.sent, (std::vector<std::pair<int32_t, int>>{{10, SIGTERM}, {10, SIGKILL}}));

    // Pause and resume go in list order, to the same processes only.
    fake = FakeSystem{};
    for (int32_t pid : {10, 11, 12})
        fake.procs[pid] = {node, kListedStart, 1};
    // signal keeps list order, 10 then 11; 12 fails on its start and 13 has no process in the
    // fake.
    ProcessControl::signal(targets, SIGSTOP, fake.system());
    EXPECT_EQ(fake.sent, (std::vector<std::pair<int32_t, int>>{{10, SIGSTOP}, {11, SIGSTOP}}));
}

TEST(ProcessControl, TheRealSenderNeverSignalsInitOrItself) {
    const auto live = ProcessControl::System::live();
    int checks = 0;
    auto check = [&] { return ++checks, true; };
    // To kill(), 0 and -1 address a process group or every process; these, pid 1 and the own pid
    // are all refused before stillSame is asked, so checks stays 0.
    EXPECT_FALSE(live.send(1, 0, check));
    EXPECT_FALSE(live.send(0, 0, check));
    EXPECT_FALSE(live.send(-1, 0, check));
    EXPECT_FALSE(live.send(ProcInfo::ownPID(), 0, check));
    EXPECT_EQ(checks, 0);

    ChildProcess child("/bin/sleep", {"30"});
    ASSERT_TRUE(child.started());
    // stillSame answers false, so SIGKILL is withheld and the child is still there 100 ms later.
    EXPECT_FALSE(live.send(child.pid(), SIGKILL, [] { return false; }));
    QThread::msleep(100);
    EXPECT_FALSE(gone(child.pid()));
    // Signal 0 only probes that the process exists; stillSame runs once and the send succeeds.
    EXPECT_TRUE(live.send(child.pid(), 0, check));
    EXPECT_EQ(checks, 1);
}

TEST(ProcessControl, StopsARealLauncherWithItsChildOffTheMainThread) {
    TempHome home;
    const QString project = home.file("code/web");
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_EQ(project, QDir(project).canonicalPath()) << "the test home must be a real path";
    // Perl runs sleep as a child and waits for it, giving a launcher with a server below it in the
    // project folder.
    ChildProcess launcher("/usr/bin/perl", {"-e", "system('/bin/sleep', '300')"}, project);
    ASSERT_TRUE(launcher.started());
    const auto server = childRunning(launcher.pid(), QFileInfo("/bin/sleep").canonicalFilePath());
    ASSERT_TRUE(server);
    // Ends the sleep after the test if the stop below did not, since it would outlive the perl
    // launcher.
    const EndsWithTest serverGuard(*server);

    // The test process is recorded as the launcher's parent, yet the plan below holds only the
    // launcher and the server.
    const Table table = liveTable({ProcInfo::ownPID(), launcher.pid(), *server});
    const std::vector<Listed> listed{{*server, ProcInfo::startTime(*server)}};
    auto plan =
        ProcessControl::planStop(*server, listed, {}, table, ProcessControl::System::live());
    ASSERT_TRUE(plan);
    EXPECT_EQ(pidsOf(plan->targets), (std::vector<int32_t>{launcher.pid(), *server}));

    QThread* worker = nullptr;
    QThread* ending = nullptr;
    // The work and the completion each note the thread they ran on; the work must run off this
    // thread and the completion on it.
    ProcessControl::runDetached(
        [&, targets = plan->targets] {
            worker = QThread::currentThread();
            ProcessControl::terminate(targets, 5);
        },
        [&] { ending = QThread::currentThread(); });
    ASSERT_TRUE(waitUntil([&] { return ending != nullptr; }, 15000));
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(ending, QThread::currentThread());

    // The launcher may exit by itself once its child has ended, or be ended by SIGTERM; either
    // counts.
    const siginfo_t end = endOf(launcher.pid());
    EXPECT_TRUE(end.si_code == CLD_EXITED || end.si_code == CLD_KILLED);
    EXPECT_TRUE(waitUntil([&] { return gone(*server); }));
}

TEST(ProcessControl, AProcessThatIgnoresTermIsKilledAfterTheGrace) {
    // Perl ignores SIGTERM and sleeps, so only SIGKILL can end it.
    ChildProcess stubborn("/usr/bin/perl", {"-e", "$SIG{TERM} = 'IGNORE'; sleep 300"});
    ASSERT_TRUE(stubborn.started());
    const int32_t pid = stubborn.pid();
    // Wait until perl has installed its handler: bit 15 of the ignored-signal mask.
    ASSERT_TRUE(waitUntil([&] {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SigIgn:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
        return false;
    }));
    const StopTarget target{pid, ProcInfo::executablePath(pid).value_or(QString()),
                            ProcInfo::startTime(pid)};

    std::atomic<bool> done{false};
    // Grace of 5 s; the completion sets done once terminate returns.
    ProcessControl::runDetached([target] { ProcessControl::terminate({target}, 5); },
                                [&] { done = true; });
    // SIGTERM alone does nothing to it.
    QThread::msleep(500);
    // Still sleeping after 500 ms shows that the SIGTERM left it alone.
    EXPECT_EQ(stateOf(pid), 'S');
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 15000));
    const siginfo_t end = endOf(pid);
    // Ended by a signal, and that signal was the SIGKILL sent when the grace ran out.
    EXPECT_EQ(end.si_code, CLD_KILLED);
    EXPECT_EQ(end.si_status, SIGKILL);
}

namespace {

// How the child ended, if it did within `ms`, without reaping it: the signal that ended it, or
// 0 while it still runs (or when it exited by itself).
int endingSignalWithin(pid_t pid, int ms) {
    // Polls every 10 ms, so 5000 ms gives up to 501 checks; WNOWAIT leaves the child unreaped, so
    // killAndReap can still collect it.
    for (int waited = 0; waited <= ms; waited += 10) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
        QThread::msleep(10);
    }
    return 0;
}

// A stop asked for while the stop workers are all busy, then at once the end of the program
// with `endWaitMs` to wait: the stop is still waiting to start when the end begins. The busy
// workers let go as soon as the end has begun.
bool stopThenQuit(const StopTarget& target, int endWaitMs) {
    std::atomic<int> busy{0};
    for (int i = 0; i < 4; ++i)
        ProcessControl::runDetached(
            [&busy] {
                // Each job spins until finishing() turns true, that is until finish below has
                // begun.
                ++busy;
                while (!OffMainThread::finishing())
                    QThread::msleep(1);
            },
            {});
    // Exiting with code 2 fails the death test on its exit code instead of letting it hang.
    if (!waitUntil([&] { return busy == 4; }, 30000)) std::_Exit(2);
    ProcessControl::runDetached([target] { ProcessControl::terminate({target}, 5); }, {});
    // finish waits up to endWaitMs; the callers print its result as idle.
    return OffMainThread::finish(QDeadlineTimer(endWaitMs));
}

StopTarget targetOf(pid_t pid) {
    // The identity as read now; an unreadable path becomes empty.
    return {pid, ProcInfo::executablePath(pid).value_or(QString()), ProcInfo::startTime(pid)};
}

// Stop, then Quit at once: the server gets its SIGTERM and leaves within the end's wait.
[[noreturn]] void quitRightAfterAStop() {
    ChildProcess server("/bin/sleep", {"300"});
    if (!server.started()) std::_Exit(2);
    // Uses the program's own end wait, so the queued stop can run and finish can still report
    // idle.
    const bool idle = stopThenQuit(targetOf(server.pid()), OffMainThread::endWaitMs);
    const int sig = endingSignalWithin(server.pid(), 5000);
    // Not left behind when the stop never came: it would hold the test's pipes for minutes.
    server.killAndReap();
    // The death test matches this line on stderr.
    std::fprintf(stderr, "idle %d; ended by %s\n", int(idle),
                 sig == SIGTERM   ? "SIGTERM"
                 : sig == SIGKILL ? "SIGKILL"
                                  : "nothing");
    // _Exit ends the child at once without destructors or atexit handlers; the server was reaped
    // explicitly above.
    std::_Exit(0);
}

// The same with a server that takes its time over SIGTERM: the end's wait cuts the grace, so
// the server was signalled and still runs (no SIGKILL follows).
[[noreturn]] void quitCutsTheGraceOfAStop() {
    QTemporaryDir folder;
    const QString mark = folder.path() + "/term";
    // The TERM handler only creates the mark file, so SIGTERM leaves the server running while its
    // arrival can still be seen.
    ChildProcess server("/usr/bin/perl",
                        {"-e",
                         "$SIG{TERM} = sub { open(my $f, '>', $ARGV[0]); close($f) };"
                         " sleep 1 while 1",
                         mark});
    if (!server.started()) std::_Exit(2);
    // Waits for the handler, since a SIGTERM arriving before it is installed would end perl.
    if (!waitUntil([&] { return catchesSignal(server.pid(), SIGTERM); }, 30000)) std::_Exit(2);
    // 1500 ms is below the 5 s grace, so finish returns before any SIGKILL and reports not idle.
    const bool idle = stopThenQuit(targetOf(server.pid()), 1500);
    const bool signalled = waitUntil([&] { return QFile::exists(mark); }, 5000);
    // Counts as still running when no ending signal shows within 200 ms and stateOf gives
    // something other than '?'.
    const bool runs = endingSignalWithin(server.pid(), 200) == 0 && stateOf(server.pid()) != '?';
    server.killAndReap();
    std::fprintf(stderr, "idle %d; signalled %d; still runs %d\n", int(idle), int(signalled),
                 int(runs));
    std::_Exit(0);
}

} // namespace

// A stop asked for just before Quit still happens: the end of the program starts it within
// its wait instead of dropping it. The end is tried in a fresh process: it cannot be undone.
TEST(ProcessControlDeathTest, AStopAskedJustBeforeQuitIsStillSent) {
    // The threadsafe style re-runs the test binary for each death statement, so the child does not
    // start from a fork of a process that already has worker threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both the exit code 0 and the printed outcome decide each case.
    EXPECT_EXIT(quitRightAfterAStop(), ::testing::ExitedWithCode(0), "idle 1; ended by SIGTERM");
    EXPECT_EXIT(quitCutsTheGraceOfAStop(), ::testing::ExitedWithCode(0),
                "idle 0; signalled 1; still runs 1");
}

TEST(ProcessControl, PausesAndResumesARealFamily) {
    TempHome home;
    const QString project = home.file("code/api");
    ASSERT_TRUE(QDir().mkpath(project));
    ChildProcess launcher("/usr/bin/perl", {"-e", "system('/bin/sleep', '300')"}, project);
    ASSERT_TRUE(launcher.started());
    const auto server = childRunning(launcher.pid(), QFileInfo("/bin/sleep").canonicalFilePath());
    ASSERT_TRUE(server);
    const EndsWithTest serverGuard(*server);
    const Table table = liveTable({ProcInfo::ownPID(), launcher.pid(), *server});
    const std::vector<Listed> listed{{*server, ProcInfo::startTime(*server)}};

    // The pause is planned for the listed server; the launcher is climbed as in the stop test,
    // giving two targets.
    auto targets =
        ProcessControl::planPause(*server, listed, {}, table, ProcessControl::System::live());
    ASSERT_TRUE(targets);
    ASSERT_EQ(targets->size(), 2u);

    ProcessControl::signal(*targets, SIGSTOP);
    // 'T' is the stopped state and 'S' the sleeping one among the process state letters.
    EXPECT_TRUE(
        waitUntil([&] { return stateOf(*server) == 'T' && stateOf(launcher.pid()) == 'T'; }));
    ProcessControl::signal(*targets, SIGCONT);
    EXPECT_TRUE(
        waitUntil([&] { return stateOf(*server) == 'S' && stateOf(launcher.pid()) == 'S'; }));

    // A stale identity (another start time) is left alone.
    ProcessControl::terminate({{*server, table.at(*server).path, kListedStart}}, 0);
    // 200 ms for a signal to land; the server must still be there.
    QThread::msleep(200);
    EXPECT_FALSE(gone(*server));
}

TEST(ProcessControl, ReapSignalsOnlyProcessesWhosePathAndParentStillMatch) {
    ChildProcess a("/bin/sleep", {"300"});
    ChildProcess b("/bin/sleep", {"300"});
    ChildProcess c("/bin/sleep", {"300"});
    ASSERT_TRUE(a.started() && b.started() && c.started());
    Table table = liveTable({a.pid(), b.pid(), c.pid(), ProcInfo::ownPID()});
    table[b.pid()].ppid += 1;                     // another parent since the sample
    table[c.pid()].path = QStringLiteral("/x/y"); // another executable since the sample
    // A pid with no record in the table.
    const int32_t unrecorded = 4'000'000;

    // This overload takes bare pids, checks each against its table record and returns how many it
    // signalled: 1, 0 and the own pid are refused, 4000000 has no record, b's parent and c's path
    // no longer match, so only a is signalled and the count is 1.
    const int sent = ProcessControl::terminate(
        {1, 0, ProcInfo::ownPID(), unrecorded, b.pid(), c.pid(), a.pid()}, table);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(endOf(a.pid()).si_status, SIGTERM);
    QThread::msleep(200);
    EXPECT_FALSE(gone(b.pid()));
    EXPECT_FALSE(gone(c.pid()));

    // A record whose executable could not be read is never signalled.
    table[c.pid()].path.clear();
    FakeSystem fake;
    fake.procs[c.pid()] = {QString(), kListedStart, table[c.pid()].ppid};
    // The fake's empty path matches the empty record path, yet the result is still 0.
    EXPECT_EQ(ProcessControl::terminate({c.pid()}, table, fake.system()), 0);
    EXPECT_TRUE(fake.sent.empty());
}

TEST(ProcessControl, ReapWaitsForAgentsAndPendingWork) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // Writes the progress file under root, or removes it when given a null array.
    auto progress = [&](const QByteArray& json) {
        QFile f(root + "/.agent-status.json");
        if (json.isNull()) {
            f.remove();
            return;
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    struct Case {
        const char* what;
        QByteArray file; // null: no file
        bool allowed;
    } cases[] = {
        {"no progress file", QByteArray(), true},
        {"unreadable progress file", "{\"goal\":\"g\",\"subtas", true},
        {"done with unticked steps", R"({"state":"done","subtasks":[{"text":"a","done":false}]})",
         true},
        {"every step ticked", R"({"state":"in_progress","subtasks":[{"text":"a","done":true}]})",
         true},
        {"a step left", R"({"subtasks":[{"text":"a","done":true},{"text":"b","done":false}]})",
         false},
        {"no steps and not done", R"({"goal":"g","state":"blocked"})", false},
    };
    // A missing or unparsable file allows the reap, as do a done state or every step ticked; an
    // unticked step without done, or no steps without done, forbids it; a running agent forbids it
    // in every case.
    for (const Case& c : cases) {
        progress(c.file);
        EXPECT_EQ(ProcessControl::reapAllowed(false, root), c.allowed) << c.what;
        EXPECT_FALSE(ProcessControl::reapAllowed(true, root)) << c.what << " with an agent";
    }
    // Without a root folder only the agent flag decides.
    EXPECT_TRUE(ProcessControl::reapAllowed(false, std::nullopt));
    EXPECT_FALSE(ProcessControl::reapAllowed(true, std::nullopt));
}
