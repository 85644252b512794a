/*
 * Tests the monitor's sampling pipeline in three layers. The first is the static snapshot, which
 * turns a process-table reading plus the previous counter baseline into records, rates and the
 * busiest names. The second is applyTick, which a probe feeds with prepared snapshots and chosen
 * clock times to check signals, sustained load and scanner timing. The third is the real tick and
 * peek paths, whose results arrive asynchronously, so waits pump the event loop until they land. A
 * fixture installs a scripted process table for the snapshot and peek tests and removes it
 * afterwards.
 */
#include "process/ProcessMonitor.h"

#include "platform/fake/FakeProcessTable.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "workspace/AgentScanner.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

// Drives the monitor's main-thread steps directly, with readings made by the test.
struct ProcessMonitorProbe {
    // Runs the main-thread step on a reading the test built. Wall time and interval come from the
    // test; only the steady clock is taken live.
    static void apply(ProcessMonitor& m, ProcessMonitor::Snapshot s, const QDateTime& now,
                      double elapsed) {
        m.applyTick(ProcessMonitor::prepare(std::move(s)), now, std::chrono::steady_clock::now(),
                    elapsed);
    }
    static void requestRescan(ProcessMonitor& m) { m.scanNow_ = true; }
    static bool rescanPending(const ProcessMonitor& m) { return m.scanNow_; }
    static bool hasLiveBaseline(const ProcessMonitor& m) { return m.liveLastTick_.has_value(); }
    // Requires a live baseline, since it dereferences the optional. True once that baseline is
    // more than 20 s old, the age past which a peek starts over.
    static bool liveAged(const ProcessMonitor& m) {
        return std::chrono::steady_clock::now() - *m.liveLastTick_ > std::chrono::seconds(20);
    }
    // Moves the last live reading into the past.
    static void ageLivePeek(ProcessMonitor& m, double seconds) {
        *m.liveLastTick_ -= std::chrono::milliseconds(qint64(seconds * 1000));
    }
};

namespace {

using platform::FakeProcessTable;
// Nanoseconds per second, the unit the CPU-time and energy counters are given in here.
constexpr uint64_t kSecond = 1'000'000'000;

// Polls done and pumps events for up to 20 ms per round, so queued signals and results get
// delivered. Returns false once more than ms milliseconds have passed.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Scripts a process from its path, cumulative CPU nanoseconds, age in seconds and footprint in
// bytes (default 1 MiB). Its short name is the last path part cut to 15 characters, and its parent
// is pid 1.
FakeProcessTable::Process proc(const QString& path, uint64_t nanos, double age = 3600,
                               uint64_t footprint = 1 << 20) {
    FakeProcessTable::Process p;
    p.path = path;
    p.identity.ppid = 1;
    p.identity.shortName = path.section(u'/', -1).left(15);
    p.identity.startTime = nowSeconds() - age;
    p.usage = platform::ResourceUsage{nanos, footprint, 0, std::nullopt};
    return p;
}

struct FakeTableFixture : testing::Test {
    FakeProcessTable table;
    FakeTableFixture() { platform::ProcessTable::install(&table); }
    ~FakeTableFixture() override { platform::ProcessTable::install(nullptr); }
};

// Linear search; returns nullptr when the snapshot dropped that pid.
const ProcRecord* record(const ProcessMonitor::Snapshot& s, int32_t pid) {
    for (const ProcRecord& r : s.records)
        if (r.pid == pid) return &r;
    return nullptr;
}

} // namespace

using SnapshotRules = FakeTableFixture;

TEST_F(SnapshotRules, RatesAgainstTheBaseline) {
    // Baseline counters per pid: name, CPU nanoseconds, energy. Pid 11's old name differs from its
    // current one, pid 12's CPU time will go backwards, and the node entries start from zero.
    ProcessMonitor::CounterMap previous{
        {10, {"worker", 1 * kSecond, 1 * kSecond}},
        {11, {"old-name", 1 * kSecond, 0}},
        {12, {"backwards", 9 * kSecond, 1 * kSecond}},
        {20, {"node", 0, 0}},
        {21, {"node", 0, 0}},
        {22, {"node", 0, 0}},
    };
    auto worker = proc("/usr/bin/worker", 8'500'000'000); // +7.5 s over 15 s
    worker.usage->energyNj = 4 * kSecond;                 // +3 J over 15 s
    table.put(10, worker);
    auto reused = proc("/usr/bin/newcomer", 5 * kSecond);
    reused.usage->energyNj = 5 * kSecond;
    table.put(11, reused);
    auto back = proc("/usr/bin/backwards", 1 * kSecond);
    back.usage->energyNj = 4 * kSecond; // kept its name and its energy grew: watts stay
    table.put(12, back);
    table.put(13, proc("/usr/bin/young", 2'500'000'000, 5.0)); // born 5 s ago
    table.put(14, proc("/usr/bin/baby", 400'000'000, 0.5));    // under a second
    auto noStart = proc("/usr/bin/ageless", 3 * kSecond);
    noStart.identity = {};
    table.put(15, noStart);
    auto gone = proc("/usr/bin/gone", kSecond);
    gone.usage = std::nullopt; // ended between listing and reading
    table.put(16, gone);
    FakeProcessTable::Process nameless;
    nameless.identity = {};
    table.put(17, nameless);
    table.put(1, proc("/sbin/init", 100 * kSecond));
    table.put(20, proc("/usr/bin/node", 1 * kSecond));
    table.put(21, proc("/usr/bin/node", 2 * kSecond));
    table.put(22, proc("/usr/bin/node", 500'000'000));

    auto s = ProcessMonitor::snapshot({}, previous, 15.0);

    // 7.5 s / 15 s gives 50 %, and (4 − 1) J / 15 s gives 0.2 W.
    EXPECT_DOUBLE_EQ(record(s, 10)->cpu, 50.0);
    EXPECT_DOUBLE_EQ(record(s, 10)->watts, 0.2);
    // A changed name means another process now holds the pid, so no rate is drawn: cpu and watts
    // are both 0.
    EXPECT_EQ(record(s, 11)->name, QStringLiteral("newcomer"));
    EXPECT_EQ(record(s, 11)->cpu, 0.0);
    EXPECT_EQ(record(s, 11)->watts, 0.0);
    // CPU time fell from 9 s to 1 s, so cpu is 0. The unchanged name and energy growth from 1 to 4
    // J still give 3 J / 15 s = 0.2 W.
    EXPECT_EQ(record(s, 12)->cpu, 0.0);
    EXPECT_DOUBLE_EQ(record(s, 12)->watts, 0.2);
    // Pid 13 has no baseline: 2.5 s over its 5 s age gives about 50 %.
    EXPECT_NEAR(record(s, 13)->cpu, 50.0, 0.5); // over its own 5 s
    // Half a second old, too young to rate, so 0.
    EXPECT_EQ(record(s, 14)->cpu, 0.0);
    // Without an identity there is no start time or parent, so both fall to 0.
    EXPECT_EQ(record(s, 15)->cpu, 0.0);
    EXPECT_EQ(record(s, 15)->ppid, 0);
    // init, a process whose usage vanished, and one with neither path nor identity must be missing
    // from both records and counters.
    for (int32_t pid : {1, 16, 17}) {
        EXPECT_FALSE(record(s, pid)) << pid;
        EXPECT_FALSE(s.current.count(pid)) << pid;
    }
    // The new counter takes the fresh name and this reading's CPU time and energy.
    EXPECT_EQ(s.current.at(11), (ProcessMonitor::Counter{"newcomer", 5 * kSecond, 5 * kSecond}));

    // The busiest names, summed over processes; a young process's time is spread over the
    // whole interval here.
    std::vector<ProcessMonitor::Sample> expected{{"worker", 50.0}, {"node", 23.3}, {"young", 16.7}};
    // Node sums 1 + 2 + 0.5 = 3.5 s / 15 s = 23.3 %. Young's 2.5 s / 15 s = 16.7 %. Pid 11 and the
    // zero rates do not appear.
    EXPECT_EQ(s.samples, expected);
}

TEST_F(SnapshotRules, TopKeepsFiveRoundedHalvesUp) {
    // 12.25 % is exact in binary over 16 s: 1.96 s of CPU time.
    const uint64_t times[] = {1'960'000'000, 100'000'000, 200'000'000, 300'000'000,
                              400'000'000,   500'000'000, 600'000'000};
    ProcessMonitor::CounterMap previous;
    for (int i = 0; i < 7; ++i) {
        const QString name = QStringLiteral("tool%1").arg(i);
        table.put(30 + i, proc("/usr/bin/" + name, times[i]));
        previous[30 + i] = {name, 0, 0};
    }
    // Seven names go in and five come out. tool0's exact 12.25 % must round up to 12.3.
    auto s = ProcessMonitor::snapshot({}, previous, 16.0);
    ASSERT_EQ(s.samples.size(), 5u);
    EXPECT_EQ(s.samples[0], (ProcessMonitor::Sample{"tool0", 12.3}));
    // The kept names must be in non-increasing order of percent.
    for (size_t i = 1; i < s.samples.size(); ++i)
        EXPECT_GE(s.samples[i - 1].percent, s.samples[i].percent);
}

TEST_F(SnapshotRules, FirstReadingOnlyLaysTheBaseline) {
    table.put(10, proc("/usr/bin/worker", 8 * kSecond));
    // An interval of 0 marks the first reading: records and counters are filled, but there are no
    // samples or workloads.
    auto s = ProcessMonitor::snapshot({}, {}, 0);
    EXPECT_TRUE(s.samples.empty());
    EXPECT_TRUE(s.workloads.empty());
    ASSERT_EQ(s.records.size(), 1u);
    EXPECT_EQ(s.current.at(10).nanos, 8 * kSecond);
}

TEST_F(SnapshotRules, AFailedListingKeepsTheBaseline) {
    ProcessMonitor::CounterMap previous{{10, {"worker", kSecond, 0}}};
    // The table lists nothing, so the previous baseline comes back unchanged instead of emptied.
    auto s = ProcessMonitor::snapshot({}, previous, 15);
    EXPECT_EQ(s.current, previous);
    EXPECT_TRUE(s.records.empty() && s.samples.empty() && s.workloads.empty());
}

TEST_F(SnapshotRules, ApplicationNamesWinUnlessTheyAreJunk) {
    table.put(10, proc("/opt/thing/bin/thing", kSecond));
    table.put(11, proc("/opt/other/bin/other", kSecond));
    // The first argument maps pids to application titles. pid 11's title is junk, so its name
    // falls back to the one from its path.
    auto s = ProcessMonitor::snapshot(
        {{10, QStringLiteral(" Thing App ")}, {11, QStringLiteral("x --flag=1 http://a")}}, {}, 0);
    EXPECT_EQ(record(s, 10)->name, QStringLiteral(" Thing App ")); // unchanged, not trimmed
    EXPECT_EQ(record(s, 11)->name, QStringLiteral("other"));
}

namespace {

// A one-record reading for pid 10 named worker, carrying the given samples and workloads, with a
// counter so the monitor has a baseline.
ProcessMonitor::Snapshot reading(std::vector<ProcessMonitor::Sample> samples,
                                 std::vector<Workload> workloads = {}) {
    ProcessMonitor::Snapshot s;
    s.samples = std::move(samples);
    s.workloads = std::move(workloads);
    ProcRecord r;
    r.pid = 10;
    r.name = QStringLiteral("worker");
    s.records = {r};
    s.current[10] = {"worker", 1, 0};
    return s;
}

// An app workload whose title and lead match and whose process count equals its pid count.
Workload app(const QString& title, double cpu, std::vector<int32_t> pids) {
    Workload w;
    w.title = title;
    w.lead = title;
    w.cpu = cpu;
    w.pids = std::move(pids);
    w.processes = int(w.pids.size());
    return w;
}

} // namespace

TEST(ProcessMonitorApply, FirstTickLaysTheBaselineThenSamplesFlow) {
    ProcessMonitor m;
    std::vector<double> intervals;
    m.setOnSample(
        [&](const std::vector<Workload>&, double elapsed) { intervals.push_back(elapsed); });
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    // Interval 0 only lays the baseline: records appear, but there is no top, sustained name or
    // sample callback.
    ProcessMonitorProbe::apply(m, reading({}), t0, 0);
    EXPECT_TRUE(m.top().empty());
    EXPECT_TRUE(m.workloads().empty());
    EXPECT_EQ(m.lastRecords().size(), 1u);
    EXPECT_FALSE(m.sustainedName());
    EXPECT_TRUE(intervals.empty());

    // 15 s later worker leads at 60 %, so it becomes the sustained name, starting at this tick.
    ProcessMonitorProbe::apply(m, reading({{"worker", 60}}, {app("worker", 60, {10})}),
                               t0.addSecs(15), 15);
    EXPECT_EQ(intervals, std::vector<double>{15});
    EXPECT_EQ(m.workloads().size(), 1u);
    EXPECT_EQ(m.sustainedName(), QStringLiteral("worker"));
    EXPECT_EQ(m.sustainedSince(), t0.addSecs(15));
}

TEST(ProcessMonitorApply, SustainedLoadKeepsItsStartWhileTheSameNameStaysOnTop) {
    ProcessMonitor m;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Step {
        std::vector<ProcessMonitor::Sample> top;
        std::optional<QString> name;
        std::optional<int> sinceStep;
    };
    // Exactly 50 % counts and 49.9 % clears it. 80 % restarts at step 3, and b taking the top
    // starts its own run at step 4. An empty top clears it again.
    const Step steps[] = {
        {{{"a", 50.0}}, "a", 0},
        {{{"a", 50.0}}, "a", 0},
        {{{"a", 49.9}}, std::nullopt, std::nullopt},
        {{{"a", 80}}, "a", 3},
        {{{"b", 70}, {"a", 60}}, "b", 4},
        {{}, std::nullopt, std::nullopt},
    };
    int i = 0;
    for (const Step& s : steps) {
        ProcessMonitorProbe::apply(m, reading(s.top), t0.addSecs(15 * i), 15);
        EXPECT_EQ(m.sustainedName(), s.name) << i;
        EXPECT_EQ(m.sustainedSince(),
                  s.sinceStep ? std::optional(t0.addSecs(15 * *s.sinceStep)) : std::nullopt)
            << i;
        ++i;
    }
}

TEST(ProcessMonitorApply, NotifiesWorkloadsOnlyOnChangeAndRescansOnRequest) {
    ProcessMonitor m;
    int workloadSignals = 0, topSignals = 0;
    QObject::connect(&m, &ProcessMonitor::workloadsChanged, [&] { ++workloadSignals; });
    QObject::connect(&m, &ProcessMonitor::topChanged, [&] { ++topSignals; });
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto ws = std::vector<Workload>{app("worker", 5, {10})};

    // Identical workloads twice give one workloadsChanged, while topChanged fires on every tick.
    ProcessMonitorProbe::apply(m, reading({}, ws), t0, 15);
    ProcessMonitorProbe::apply(m, reading({}, ws), t0.addSecs(15), 15);
    EXPECT_EQ(workloadSignals, 1);
    EXPECT_EQ(topSignals, 2);

    // The first refresh ran at t0; within 30 s a rescan request makes the next one run anyway.
    EXPECT_EQ(m.scanner()->lastDetailRefresh(), t0);
    ProcessMonitorProbe::requestRescan(m);
    // 20 s after the last detail refresh is inside the 30 s interval, so only the pending request
    // forces this refresh, and the request is then consumed.
    ProcessMonitorProbe::apply(m, reading({}, ws), t0.addSecs(20), 15);
    EXPECT_FALSE(ProcessMonitorProbe::rescanPending(m));
    EXPECT_EQ(m.scanner()->lastDetailRefresh(), t0.addSecs(20));
}

TEST(ProcessMonitorApply, HottestSkipsThisProgram) {
    ProcessMonitor m;
    EXPECT_FALSE(m.hottest());
    // The 90 % workload holds the test's own pid, so the 40 % one is reported.
    m.setWorkloads({app("tolvenor", 90, {ProcInfo::ownPID()}), app("cc", 40, {10, 11})});
    auto hot = m.hottest();
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->label, QStringLiteral("cc"));
    EXPECT_EQ(hot->percent, 40);
}

using ProcessMonitorPeek = FakeTableFixture;

TEST_F(ProcessMonitorPeek, LiveReadingsMeasureTheShortInterval) {
    // A busy app holding 1 GiB so that it always qualifies as a workload.
    auto p = proc("/opt/busy/bin/busy", 0, 3600, 1ull << 30);
    table.put(10, p);
    ProcessMonitor m;
    const std::vector<Workload> marker{app("marker", 1, {99})};
    m.setWorkloads(marker);
    int records = 0;
    QObject::connect(&m, &ProcessMonitor::lastRecordsChanged, [&] { ++records; });
    int tops = 0;
    QObject::connect(&m, &ProcessMonitor::topChanged, [&] { ++tops; });

    m.peek(); // lays the live baseline only
    ASSERT_TRUE(waitUntil([&] { return ProcessMonitorProbe::hasLiveBaseline(m); }));
    // A baseline-only peek leaves the workloads as set.
    EXPECT_EQ(m.workloads(), marker);

    // One second of CPU since the baseline gives a nonzero rate over the short interval, and the
    // busy app replaces the marker.
    p.usage->cpuTimeNs = kSecond;
    table.put(10, p);
    m.peek();
    ASSERT_TRUE(waitUntil([&] { return tops == 1; }));
    ASSERT_EQ(m.workloads().size(), 1u);
    EXPECT_EQ(m.workloads()[0].title, QStringLiteral("busy"));
    EXPECT_GT(m.top().at(0).percent, 0);

    // More than 20 s later the peek starts over and leaves the results alone.
    ProcessMonitorProbe::ageLivePeek(m, 21);
    // The baseline is now 21 s old, past the 20 s limit, so this peek only lays a fresh baseline.
    // The wait ends once liveAged turns false again.
    m.setWorkloads(marker);
    m.peek();
    ASSERT_TRUE(waitUntil([&] { return !ProcessMonitorProbe::liveAged(m); }));
    EXPECT_EQ(m.workloads(), marker);
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(records, 0); // peeks never touch the process table
}

TEST(ProcessMonitorTick, ABusyLoopInAWorktreeShowsUpAsItsWorkload) {
    QTemporaryDir tmp;
    // Workloads are keyed by the worktree's folder name and the reading sees every process on
    // the machine, so the name is unique to this run.
    const QString name = QStringLiteral("wt-x%1").arg(QCoreApplication::applicationPid());
    const QString wt = QFileInfo(tmp.path()).canonicalFilePath() + "/.claude/worktrees/" + name;
    ASSERT_TRUE(QDir().mkpath(wt));
    // A shell busy loop that keeps one core busy with the worktree folder as its working
    // directory.
    ChildProcess busy("/bin/sh", {"-c", "while :; do :; done"}, wt);
    ASSERT_TRUE(busy.started());

    ProcessMonitor m;
    std::vector<double> intervals;
    m.setOnSample(
        [&](const std::vector<Workload>&, double elapsed) { intervals.push_back(elapsed); });
    int applied = 0;
    QObject::connect(&m, &ProcessMonitor::lastRecordsChanged, [&] { ++applied; });

    // The first real tick has no baseline, so only records appear, including this test's own
    // process.
    m.tick();
    ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
    EXPECT_TRUE(m.top().empty());
    EXPECT_TRUE(m.workloads().empty());
    EXPECT_TRUE(m.lastRecords().count(busy.pid()));
    EXPECT_TRUE(m.lastRecords().count(ProcInfo::ownPID()));
    EXPECT_TRUE(intervals.empty());

    QElapsedTimer pause;
    pause.start();
    // About two seconds pass, so the second tick has CPU time to measure; the wait's result is
    // deliberately ignored.
    waitUntil([&] { return pause.elapsed() >= 2000; }, 3000);
    m.tick();
    ASSERT_TRUE(waitUntil([&] { return applied == 2; }));
    ASSERT_EQ(intervals.size(), 1u);
    // A loaded machine may apply the reading late; the interval is still about two seconds.
    EXPECT_GE(intervals[0], 1.5);
    EXPECT_LE(intervals[0], 6.0);

    const Workload* found = nullptr;
    for (const Workload& w : m.workloads())
        if (w.key() == "wt:" + name) found = &w;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pids, std::vector<int32_t>{busy.pid()});
    EXPECT_EQ(found->root, wt);
    // One core kept busy, give or take what a loaded test machine leaves it.
    // The loop shares the cores with the rest of the suite (and, on a developer machine, with
    // builds): anything clearly above idle shows that its CPU time was measured.
    EXPECT_GT(found->cpu, 1.0);
    EXPECT_LT(found->cpu, 110.0);
    EXPECT_EQ(m.lastRecords().at(busy.pid()).cwd, wt);
    // The shell's parent is the test process, which started it.
    EXPECT_EQ(m.lastRecords().at(busy.pid()).ppid, ProcInfo::ownPID());
}

// The sampler's ticks drive the workspace scanner: repositories at most once a minute,
// details every 30 s, and both again at once (under their own gates) after a rescan request.

#include "workspace/AgentScannerProbe.h"
#include "workspace/GitSandbox.h"

TEST(ProcessMonitorApply, TicksDriveTheScannerOnItsOwnIntervals) {
    GitSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString repo = sandbox.init("shop");
    GitSandbox::write(repo + "/a.txt", "a\n");
    GitSandbox::commitAll(repo, "first");
    const QString feature = sandbox.at("shop-feature");
    GitSandbox::git(repo, {"worktree", "add", "-q", "-b", "feature", feature});
    Workload wt;
    wt.kind = Workload::Kind::worktree;
    wt.title = "shop-feature";
    wt.root = feature;

    ProcessMonitor m;
    AgentScanner& scanner = *m.scanner();
    auto gathered = std::make_shared<std::atomic<int>>(0);
    // Swaps the detail gatherer for a counter, so refreshes can be counted without real work. The
    // atomic is held by shared pointer, so the copy captured by the gatherer stays valid.
    AgentScannerProbe::setGatherer(scanner, [gathered](const auto&, const auto&) {
        ++*gathered;
        return AgentScanner::Details{};
    });
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Nine ticks 15 s apart span 0 to 120 s. Repositories refresh at 0, 60 and 120 (3 times), and
    // details at 0, 30, 60, 90 and 120 (5 times).
    for (int i = 0; i <= 8; ++i)
        ProcessMonitorProbe::apply(m, reading({}, {wt}), t0.addSecs(15 * i), 15);
    EXPECT_EQ(AgentScannerProbe::repoGeneration(scanner), 3u);  // at 0, 60 and 120 s
    EXPECT_EQ(AgentScannerProbe::detailRefreshes(scanner), 5u); // every 30 s

    // At 135 s the request forces a detail refresh (6). Repositories stay at 3, since 15 s after
    // their last run their one-minute gate is still shut.
    ProcessMonitorProbe::requestRescan(m);
    ProcessMonitorProbe::apply(m, reading({}, {wt}), t0.addSecs(135), 15);
    EXPECT_EQ(AgentScannerProbe::repoGeneration(scanner), 3u);
    EXPECT_EQ(AgentScannerProbe::detailRefreshes(scanner), 6u);

    // The gatherer runs later than its refresh is counted, so this polls until all six runs arrive
    // and the one repository is found.
    ASSERT_TRUE(waitUntil([&] { return *gathered == 6 && scanner.repos().size() == 1; }));
    EXPECT_EQ(scanner.repos()[0].path, repo);
    EXPECT_TRUE(scanner.devScanDone());
}
