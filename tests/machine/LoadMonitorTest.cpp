#include "machine/LoadMonitor.h"

#include "machine/History.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

using platform::CpuTicks;
using platform::FakeHostStatistics;

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

// A monitor over fake counters; `advance` moves the counters on by busy and idle ticks.
struct LoadRig : testing::Test {
    FakeHostStatistics host;
    CpuTicks ticks{1000, 500, 8000, 10};
    LoadMonitor monitor;
    int percentSignals = 0, historySignals = 0;

    LoadRig() {
        platform::HostStatistics::install(&host);
        host.setCpuLoad(ticks);
        host.setStartupVolume(platform::VolumeCapacity{100 * kGiB, 500 * kGiB});
        host.setSwapUsage(platform::SwapUsage{4ull << 30, 3ull << 30, 1ull << 30});
        QObject::connect(&monitor, &LoadMonitor::cpuPercentChanged, [this] { ++percentSignals; });
        QObject::connect(&monitor, &LoadMonitor::cpuHistoryChanged, [this] { ++historySignals; });
    }
    ~LoadRig() override { platform::HostStatistics::install(nullptr); }

    void advance(uint32_t busy, uint32_t idle) {
        ticks.user += busy;
        ticks.idle += idle;
        host.setCpuLoad(ticks);
    }
};

CpuTicks delta(uint32_t user, uint32_t system, uint32_t idle, uint32_t nice) {
    return CpuTicks{user, system, idle, nice};
}

} // namespace

TEST(LoadMonitorPercent, BusyShareRoundedHalfAwayFromZeroAndWrapSafe) {
    const CpuTicks zero{};
    struct Case {
        CpuTicks before, now;
        std::optional<double> expected;
    } cases[] = {
        {zero, delta(1, 0, 1, 0), 50},
        {zero, delta(0, 0, 7, 1), 13}, // 12.5 rounds up
        {zero, delta(1, 1, 0, 1), 100},
        {zero, delta(1, 0, 2, 0), 33},
        {zero, zero, std::nullopt}, // no time passed
        // Every counter wrapped past 2^32: the deltas are the small true ones (user 32,
        // idle 32), not four billion.
        {CpuTicks{0xFFFFFFF0u, 7, 0xFFFFFFF0u, 3}, CpuTicks{0x10, 7, 0x10, 3}, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadMonitor::percent(c.before, c.now), c.expected)
            << c.now.user << " " << c.now.idle;
}

TEST(History, KeepsTheLast120) {
    std::vector<int> full(120);
    for (int i = 0; i < 120; ++i)
        full[size_t(i)] = i;
    appendToHistory(full, 120);
    ASSERT_EQ(full.size(), 120u);
    EXPECT_EQ(full.front(), 1);
    EXPECT_EQ(full.back(), 120);

    std::vector<int> some(50, 7);
    appendToHistory(some, 8);
    EXPECT_EQ(some.size(), 51u);
    EXPECT_EQ(some.front(), 7);
}

TEST_F(LoadRig, StartReadsDiskAndSwapButOnlyLaysTheCpuBaseline) {
    monitor.start();
    EXPECT_EQ(monitor.diskFreeGB(), 100.0);
    EXPECT_EQ(monitor.diskTotalGB(), 500.0);
    EXPECT_EQ(monitor.swapUsedGB(), 1.0);
    EXPECT_EQ(monitor.swapTotalGB(), 4.0);
    EXPECT_EQ(monitor.cpuPercent(), 0.0);
    EXPECT_TRUE(monitor.cpuHistory().empty());

    advance(1, 3);
    monitor.tick();
    EXPECT_EQ(monitor.cpuPercent(), 25.0);
    EXPECT_EQ(monitor.cpuHistory(), std::vector<double>{25.0});
}

TEST_F(LoadRig, InertRunsStartNothing) {
    Runtime::inert = true;
    monitor.start();
    Runtime::inert = false;
    EXPECT_EQ(monitor.diskTotalGB(), 0.0);
    EXPECT_EQ(monitor.swapTotalGB(), 0.0);
}

TEST_F(LoadRig, FailedAndEmptyReadingsChangeNothing) {
    monitor.tick(); // baseline
    advance(1, 1);
    monitor.tick();
    ASSERT_EQ(monitor.cpuPercent(), 50.0);

    // A failed read keeps the value, the history and the baseline.
    host.setCpuLoad(std::nullopt);
    monitor.tick();
    EXPECT_EQ(monitor.cpuPercent(), 50.0);
    EXPECT_EQ(monitor.cpuHistory().size(), 1u);
    advance(3, 1);
    monitor.tick();
    EXPECT_EQ(monitor.cpuPercent(), 75.0); // measured against the reading before the failure
    EXPECT_EQ(monitor.cpuHistory(), (std::vector<double>{50.0, 75.0}));

    // No ticks passed: no value, no entry, no signals.
    const int percent = percentSignals, history = historySignals;
    monitor.tick();
    EXPECT_EQ(monitor.cpuPercent(), 75.0);
    EXPECT_EQ(monitor.cpuHistory().size(), 2u);
    EXPECT_EQ(percentSignals, percent);
    EXPECT_EQ(historySignals, history);

    // An equal value stores without notice; the history entry still notifies.
    advance(3, 1);
    monitor.tick();
    EXPECT_EQ(percentSignals, percent);
    EXPECT_EQ(historySignals, history + 1);
    EXPECT_EQ(monitor.cpuHistory().size(), 3u);
}

TEST_F(LoadRig, HistoryHoldsTheLast120Readings) {
    monitor.tick(); // baseline
    for (int i = 0; i < 121; ++i) {
        // Alternating 50 % and 25 % readings, so the first kept entry is known.
        advance(1, i % 2 ? 3 : 1);
        monitor.tick();
    }
    ASSERT_EQ(monitor.cpuHistory().size(), 120u);
    EXPECT_EQ(monitor.cpuHistory().front(), 25.0); // the first (50 %) reading is gone
    EXPECT_EQ(monitor.cpuHistory().back(), 50.0);
}

TEST_F(LoadRig, PeeksMeasureAgainstTheirOwnBaseline) {
    monitor.tick(); // timer baseline at T0
    monitor.peek(); // live baseline at T0: lays it only
    EXPECT_EQ(monitor.cpuPercent(), 0.0);

    advance(1, 1);
    monitor.peek();
    EXPECT_EQ(monitor.cpuPercent(), 50.0);
    advance(0, 2);
    monitor.peek();
    EXPECT_EQ(monitor.cpuPercent(), 0.0);
    EXPECT_TRUE(monitor.cpuHistory().empty());

    // The timer's reading covers all of it since T0: 1 busy of 4.
    monitor.tick();
    EXPECT_EQ(monitor.cpuPercent(), 25.0);
    EXPECT_EQ(monitor.cpuHistory(), std::vector<double>{25.0});

    // A failed peek keeps the live baseline too.
    host.setCpuLoad(std::nullopt);
    monitor.peek();
    advance(3, 1);
    monitor.peek();
    EXPECT_EQ(monitor.cpuPercent(), 75.0);
}

TEST_F(LoadRig, DiskAndSwapKeepWhatCouldNotBeRead) {
    monitor.tick();
    host.setStartupVolume(platform::VolumeCapacity{std::nullopt, 600 * kGiB});
    monitor.tick();
    EXPECT_EQ(monitor.diskFreeGB(), 100.0);
    EXPECT_EQ(monitor.diskTotalGB(), 600.0);

    host.setStartupVolume(platform::VolumeCapacity{50 * kGiB + kGiB / 2, std::nullopt});
    monitor.tick();
    EXPECT_EQ(monitor.diskFreeGB(), 50.5);
    EXPECT_EQ(monitor.diskTotalGB(), 600.0);

    host.setStartupVolume(std::nullopt);
    host.setSwapUsage(std::nullopt);
    monitor.tick();
    EXPECT_EQ(monitor.diskFreeGB(), 50.5);
    EXPECT_EQ(monitor.diskTotalGB(), 600.0);
    EXPECT_EQ(monitor.swapUsedGB(), 1.0);
    EXPECT_EQ(monitor.swapTotalGB(), 4.0);
}

TEST_F(LoadRig, TheTimersReadingIsTakenOffTheMainThreadAndAppliedOnIt) {
    monitor.tick(); // baseline, read at once
    advance(1, 3);
    monitor.tickOffMainThread();
    EXPECT_TRUE(monitor.cpuHistory().empty()) << "nothing applied before the reading is back";
    for (int i = 0; i < 500 && monitor.cpuHistory().empty(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(monitor.cpuHistory(), std::vector<double>{25.0});
    EXPECT_EQ(monitor.diskFreeGB(), 100.0);

    // A reading still away when a newer one is applied is dropped when it comes back.
    advance(3, 1);
    monitor.tickOffMainThread();
    monitor.tick();
    const std::vector<double> after = monitor.cpuHistory();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.cpuHistory(), after);
}
