/*
 * Tests MemoryMonitor's two jobs: grouping a process table into the heaviest memory users, and
 * publishing readings as properties with change signals. readTopProcesses folds an app bundle into
 * one entry, splits plain tools by project folder under the home, leaves out processes it cannot
 * count, and keeps only the heaviest entries up to a limit. tick() reads on a pool thread and
 * publishes on the main thread under a sequence number. An older reading that finishes late, or
 * one that outlives its monitor, publishes nothing, and the used-memory history keeps the last 120
 * values.
 */
#include "machine/MemoryMonitor.h"

#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/Runtime.h"
#include "process/ProcessNames.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <QFileInfo>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThreadPool>

// ---- The heaviest memory users and the published readings ----

struct MemoryMonitorProbe {
    // Lets a test call publish with chosen sequence numbers and readings, without any pool read.
    static void publish(MemoryMonitor& m, uint64_t sequence, MemoryMonitor::Reading r) {
        m.publish(sequence, std::move(r));
    }
};

namespace {

using platform::FakeHostStatistics;
using TopProcess = MemoryMonitor::TopProcess;
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;

// A private home and a fake process table that a test fills.
struct TopRig : testing::Test {
    TempHome home;
    platform::FakeProcessTable table;

    TopRig() { platform::ProcessTable::install(&table); }
    ~TopRig() override { platform::ProcessTable::install(nullptr); }

    void add(int32_t pid, std::optional<QString> path, uint64_t bytes,
             std::optional<QString> cwd = std::nullopt) {
        platform::FakeProcessTable::Process p;
        // The short name is the last path part cut to 15 characters, and empty when there is no
        // path.
        p.identity.shortName = path ? path->section(u'/', -1).left(15) : QString();
        p.path = std::move(path);
        p.cwd = std::move(cwd);
        // Only the second usage field is set. It holds the footprint in bytes that the tests
        // expect to be summed and compared.
        p.usage = platform::ResourceUsage{0, bytes, 0, std::nullopt};
        table.put(pid, std::move(p));
    }
    QString at(const QString& relative) const { return home.file(relative); }
};

// Converts bytes to GiB as a double, the unit of TopProcess's gb field.
double gb(uint64_t bytes) {
    return double(bytes) / double(kGiB);
}

} // namespace

TEST(MemoryMonitorPressure, RawLevels) {
    using P = MemoryMonitor::Pressure;
    // Only raw values 1, 2 and 4 map to a level. Any other value gives nullopt.
    EXPECT_EQ(MemoryMonitor::pressureFromRaw(1), P::normal);
    EXPECT_EQ(MemoryMonitor::pressureFromRaw(2), P::warning);
    EXPECT_EQ(MemoryMonitor::pressureFromRaw(4), P::critical);
    for (int32_t raw : {0, 3, 5, -1})
        EXPECT_EQ(MemoryMonitor::pressureFromRaw(raw), std::nullopt) << raw;

    FakeHostStatistics host;
    platform::HostStatistics::install(&host);
    // readPressure turns the rejected values 0 and 3 into normal rather than nothing.
    for (auto [level, expected] : std::vector<std::pair<int32_t, P>>{
             {1, P::normal}, {2, P::warning}, {4, P::critical}, {0, P::normal}, {3, P::normal}}) {
        host.setMemoryPressureLevel(level);
        EXPECT_EQ(MemoryMonitor::readPressure(), expected) << level;
    }
    platform::HostStatistics::install(nullptr);
}

TEST_F(TopRig, AnAppCountsOnceWithItsHelpersAndItsHeaviestProcessLeads) {
    const QString app = "/Applications/Foo.app/Contents/MacOS/Foo";
    add(10, app, 100 * kMiB);
    add(11, "/Applications/Foo.app/Contents/Frameworks/Helper.app/Contents/MacOS/helper",
        300 * kMiB, at("code/api")); // inside a bundle: never split by folder
    add(12, app, 300 * kMiB);        // as heavy as 11, listed later: 11 stays leader
    const auto top = MemoryMonitor::readTopProcesses(12, {});
    ASSERT_EQ(top.size(), 1u);
    // 100 + 300 + 300 = 700 MiB go under one Foo entry with no folder, although pid 11 has a
    // working folder under the home. Pid 11 leads because it is the first of the two heaviest.
    EXPECT_EQ(top[0], (TopProcess{"Foo", std::nullopt, gb(700 * kMiB), 11}));
}

TEST_F(TopRig, ProcessesThatCannotBeCountedAreLeftOut) {
    // Pid 1 is left out even with a full GiB.
    add(1, "/sbin/init", kGiB);               // the init process
    add(20, "/usr/bin/zero", 0);              // no footprint
    add(21, std::nullopt, 5 * kMiB);          // no path and no kernel name: no name
    platform::FakeProcessTable::Process gone; // its usage could not be read
    gone.path = "/usr/bin/gone";
    gone.usage = std::nullopt;
    table.put(22, gone);
    add(23, "/usr/bin/kept", 1 * kMiB);
    const auto top = MemoryMonitor::readTopProcesses(12, {});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "kept");
    EXPECT_EQ(top[0].pid, 23);

    table.clear(); // a listing that fails or lists nothing
    EXPECT_TRUE(MemoryMonitor::readTopProcesses(12, {}).empty());
}

// Only home-owned tools outside ~/Library are split by folder. Pids 32, 33, 34 and 35 share one
// unsplit node entry of 10+20+30+5 = 65 MiB, led by pid 34 with 30 MiB, and it sorts above 60 and
// 50.
TEST_F(TopRig, ToolsSplitByProjectFolderUnderTheHomeOnly) {
    const QString node = "/opt/node/bin/node";
    add(30, node, 50 * kMiB, at("code/api"));
    add(31, node, 60 * kMiB, at("code/web"));
    add(32, node, 10 * kMiB, at("Library/Caches/x"));     // inside ~/Library
    add(33, node, 20 * kMiB, "/srv/elsewhere");           // outside the home
    add(34, "/usr/sbin/node", 30 * kMiB, at("code/api")); // an administrative binary
    add(35, node, 5 * kMiB);                              // working folder unreadable
    const auto top = MemoryMonitor::readTopProcesses(12, {});
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], (TopProcess{"node", std::nullopt, gb(65 * kMiB), 34}));
    EXPECT_EQ(top[1], (TopProcess{"node", at("code/web"), gb(60 * kMiB), 31}));
    EXPECT_EQ(top[2], (TopProcess{"node", at("code/api"), gb(50 * kMiB), 30}));
}

TEST_F(TopRig, ApplicationNamesNameTheMainProcessUnlessTheyAreJunk) {
    add(40, "/Applications/Editor.app/Contents/MacOS/editor", 200 * kMiB);
    add(41, "/Applications/Editor.app/Contents/Frameworks/Renderer", 100 * kMiB);
    add(42, "/usr/local/bin/srv", 50 * kMiB);
    // The result has three entries: pid 40 under its given app name, pid 41 alone under the bundle
    // name Editor, and srv under its file name. The name given for 42 looks like a URL and is not
    // used.
    const std::map<int32_t, QString> appNames{{40, "Fancy Editor"}, {42, "http://127.0.0.1:9/x"}};
    const auto top = MemoryMonitor::readTopProcesses(12, appNames);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Fancy Editor");
    EXPECT_EQ(top[1].name, "Editor");
    EXPECT_EQ(top[2].name, "srv");
}

TEST_F(TopRig, OnlyTheHeaviestTwelveAreKept) {
    for (int i = 0; i < 15; ++i)
        add(100 + i, QStringLiteral("/opt/bin/tool%1").arg(i), uint64_t(i + 1) * kMiB);
    const auto top = MemoryMonitor::readTopProcesses(MemoryMonitor::topLimit, {});
    ASSERT_EQ(top.size(), 12u);
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].name, QStringLiteral("tool%1").arg(14 - int(i)));
}

TEST(MemoryMonitorTopProcesses, RealToolsGroupByTheirProjectFolder) {
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()) python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "no python3";
    TempHome home;
    // The kernel reports working folders with symbolic links resolved.
    const QString root = QFileInfo(home.path()).canonicalFilePath();
    home.env().setHome(root);
    const QString api = root + "/code/api", web = root + "/code/web";
    ASSERT_TRUE(QDir().mkpath(api) && QDir().mkpath(web));
    // Each child keeps a 100 MiB bytearray alive for a minute. The wait below asks for at least
    // 0.09 GiB, about 92 MiB, for each.
    const QStringList args{"-c", "b=bytearray(100*2**20); import time; time.sleep(60)"};
    ChildProcess inApi(python, args, api), inWeb(python, args, web);
    ASSERT_TRUE(inApi.started() && inWeb.started());

    std::optional<TopProcess> a, w;
    const bool allocated = waitUntil(
        [&] {
            // Every group, so that the test's children are found on a busy machine too.
            const auto top = MemoryMonitor::readTopProcesses(SIZE_MAX, {});
            a = w = std::nullopt;
            for (const TopProcess& t : top) {
                if (t.folder == api) a = t;
                if (t.folder == web) w = t;
            }
            return a && w && a->gb >= 0.09 && w->gb >= 0.09;
        },
        20000);
    ASSERT_TRUE(allocated);
    EXPECT_EQ(a->pid, inApi.pid());
    EXPECT_EQ(w->pid, inWeb.pid());
    // The entry's name matches the name ProcessNames gives for the child's pid.
    EXPECT_EQ(a->name, ProcessNames::pathName(inApi.pid()));
    EXPECT_EQ(a->name, w->name);
    EXPECT_TRUE(a->name.startsWith("python")) << a->name.toStdString();
    EXPECT_LT(a->gb, 0.5);
}

namespace {

// A monitor over fake host counters and a fake process table.
struct PublishRig : TopRig {
    FakeHostStatistics host;
    // Held by pointer so that a test can destroy the monitor while a reading is still running.
    std::unique_ptr<MemoryMonitor> monitor;
    int pressureSignals = 0, usedSignals = 0, topSignals = 0, historySignals = 0;

    PublishRig() {
        platform::HostStatistics::install(&host);
        host.setPhysicalMemory(16 * kGiB);
        // 8.25 GiB used: usedGB is exactly 8.25, and the history stores it as 8.3.
        host.setUsedMemory(8 * kGiB + kGiB / 4);
        add(10, "/Applications/Foo.app/Contents/MacOS/Foo", 100 * kMiB);
        monitor = std::make_unique<MemoryMonitor>();
        QObject::connect(monitor.get(), &MemoryMonitor::pressureChanged,
                         [this] { ++pressureSignals; });
        QObject::connect(monitor.get(), &MemoryMonitor::usedGBChanged, [this] { ++usedSignals; });
        QObject::connect(monitor.get(), &MemoryMonitor::topProcessesChanged,
                         [this] { ++topSignals; });
        QObject::connect(monitor.get(), &MemoryMonitor::usedHistoryChanged,
                         [this] { ++historySignals; });
    }
    ~PublishRig() override {
        // No reading may outlive the fakes it reads.
        QThreadPool::globalInstance()->waitForDone();
        monitor.reset();
        platform::HostStatistics::install(nullptr);
    }
    // Waits on topProcessesChanged because it is the signal that notifies on every publish, even
    // when the values are unchanged.
    bool tickAndWait() {
        const int before = topSignals;
        monitor->tick();
        return waitUntil([&] { return topSignals > before; });
    }
};

} // namespace

TEST_F(PublishRig, StartPublishesTheFirstReading) {
    // totalGB is already known at construction, before start.
    EXPECT_EQ(monitor->totalGB(), 16.0);
    host.setMemoryPressureLevel(2);
    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return topSignals == 1; }));
    EXPECT_EQ(monitor->pressure(), MemoryMonitor::Pressure::warning);
    EXPECT_EQ(monitor->usedGB(), 8.25);
    EXPECT_EQ(monitor->usedHistory(), std::vector<double>{8.3}); // rounded half away from zero
    ASSERT_EQ(monitor->topProcesses().size(), 1u);
    EXPECT_EQ(monitor->topProcesses()[0].name, "Foo");
    EXPECT_EQ(pressureSignals, 1);
    EXPECT_EQ(usedSignals, 1);
    EXPECT_EQ(historySignals, 1);

    // Same values again: only the list and the history notify.
    ASSERT_TRUE(tickAndWait());
    EXPECT_EQ(pressureSignals, 1);
    EXPECT_EQ(usedSignals, 1);
    EXPECT_EQ(historySignals, 2);
    EXPECT_EQ(monitor->usedHistory(), (std::vector<double>{8.3, 8.3}));

    // An unknown kernel level reads as normal.
    host.setMemoryPressureLevel(3);
    ASSERT_TRUE(tickAndWait());
    EXPECT_EQ(monitor->pressure(), MemoryMonitor::Pressure::normal);
    // One new pressure signal: warning changed to normal.
    EXPECT_EQ(pressureSignals, 2);
}

TEST_F(PublishRig, InertRunsStartNothing) {
    Runtime::inert = true;
    monitor->start();
    Runtime::inert = false;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(topSignals, 0);
    EXPECT_EQ(monitor->usedGB(), 0.0);
}

TEST_F(PublishRig, AFailedMemoryReadingKeepsTheLastValueAndAddsNoHistory) {
    ASSERT_TRUE(tickAndWait());
    host.setUsedMemory(std::nullopt);
    add(11, "/usr/local/bin/newcomer", 500 * kMiB);
    // The used-memory read fails, yet the top list still changes: the 500 MiB newcomer joins and
    // leads.
    ASSERT_TRUE(tickAndWait());
    EXPECT_EQ(monitor->usedGB(), 8.25);
    EXPECT_EQ(monitor->usedHistory(), std::vector<double>{8.3});
    EXPECT_EQ(usedSignals, 1);
    EXPECT_EQ(historySignals, 1);
    // The rest of the reading still counts.
    ASSERT_EQ(monitor->topProcesses().size(), 2u);
    EXPECT_EQ(monitor->topProcesses()[0].name, "newcomer");
}

TEST_F(PublishRig, AnOlderReadingThatFinishesLastIsDropped) {
    // The first read holds one pool thread inside the gate, so the second read needs another.
    if (QThreadPool::globalInstance()->maxThreadCount() < 2) GTEST_SKIP() << "one pool thread";
    QSemaphore entered, release;
    std::atomic<int> calls{0};
    host.setUsedMemoryGate([&] {
        // Only the first read blocks. calls++ == 0 holds just once.
        if (calls++ == 0) {
            entered.release();
            release.acquire();
        }
    });
    host.setUsedMemory(1 * kGiB);
    // This first read has 1 GiB. The second tick reads 2 GiB and publishes first. When the gate
    // opens, the older reading finishes last and must change nothing: topSignals stays 1.
    monitor->tick(); // held in the gate with 1 GB read
    const bool held = entered.tryAcquire(1, 5000);
    host.setUsedMemory(2 * kGiB);
    monitor->tick();
    const bool newerPublished = waitUntil([&] { return topSignals == 1; });
    release.release();
    ASSERT_TRUE(held);
    ASSERT_TRUE(newerPublished);

    QThreadPool::globalInstance()->waitForDone();
    waitUntil([] { return false; }, 100); // deliver whatever the older reading sent
    EXPECT_EQ(monitor->usedGB(), 2.0);
    EXPECT_EQ(monitor->usedHistory(), std::vector<double>{2.0});
    EXPECT_EQ(topSignals, 1);
}

TEST_F(PublishRig, AReadingThatOutlivesItsMonitorPublishesNothing) {
    QSemaphore entered, release;
    host.setUsedMemoryGate([&] {
        entered.release();
        release.acquire();
    });
    monitor->tick();
    const bool held = entered.tryAcquire(1, 5000);
    // The monitor is destroyed while its read is parked in the gate, and the read is released only
    // afterwards.
    monitor.reset();
    release.release();
    ASSERT_TRUE(held);
    QThreadPool::globalInstance()->waitForDone();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(topSignals, 0);
}

TEST_F(PublishRig, HistoryKeepsTheLast120Readings) {
    // Sequences rise from 1 to 121, so each reading is newer and is taken. The 121 values fill 120
    // slots and drop the first, leaving 2 through 121.
    for (int i = 1; i <= 121; ++i) {
        MemoryMonitor::Reading r;
        r.usedGB = double(i);
        MemoryMonitorProbe::publish(*monitor, uint64_t(i), std::move(r));
    }
    ASSERT_EQ(monitor->usedHistory().size(), 120u);
    EXPECT_EQ(monitor->usedHistory().front(), 2.0);
    EXPECT_EQ(monitor->usedHistory().back(), 121.0);
}
