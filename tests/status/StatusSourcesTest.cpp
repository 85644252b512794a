// The status snapshot built from the monitors it reads, over fakes, with no application model
// anywhere: what the fakes report reaches the record through the sources alone.

#include "status/StatusBuilder.h"

#include "awake/AgentWatcher.h"
#include "awake/BatteryMonitor.h"
#include "awake/MonitorRig.h"
#include "awake/ThermalMonitor.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/fake/FakeHostName.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSensors.h"
#include "platform/fake/FakeSleepHolders.h"
#include "process/ProcessMonitor.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QThreadPool>

namespace {

constexpr uint64_t GiB = 1ull << 30;

// The services the snapshot reads, made one by one over fakes, in a private home.
struct SourcesRig {
    SourcesRig() {
        fakes.install<platform::SleepHolders>(holders);
        fakes.install<platform::ProcessListing>(listing);
        fakes.install<platform::HostStatistics>(host);
        fakes.install<platform::ProcessTable>(table);
        fakes.install<platform::Sensors>(sensors);
        fakes.install<platform::HostName>(hostName);
        listing.set(QString());
        hostName.name = QStringLiteral("Lab Box");
        // Read by the memory monitor when it is made.
        host.setPhysicalMemory(16 * GiB);
        host.setUptime(600);
    }
    ~SourcesRig() {
        // Readings still on the pool read the fakes: let them end first.
        QThreadPool::globalInstance()->waitForDone();
    }
    SourcesRig(const SourcesRig&) = delete;
    SourcesRig& operator=(const SourcesRig&) = delete;

    // Builds the services over the fakes as they are now.
    void make() {
        watcher =
            std::make_unique<AgentWatcher>(*monitors.engine, *monitors.notifier, monitors.defaults);
        battery = std::make_unique<BatteryMonitor>(*monitors.engine, *monitors.notifier,
                                                   monitors.defaults);
        thermal = std::make_unique<ThermalMonitor>(*monitors.engine, *monitors.notifier);
        memory = std::make_unique<MemoryMonitor>();
        sensorMonitor = std::make_unique<SensorMonitor>();
        load = std::make_unique<LoadMonitor>();
        lock = std::make_unique<LockMonitor>();
        process = std::make_unique<ProcessMonitor>();
        usage = std::make_unique<UsageHistory>();
    }

    StatusSources sources() const {
        return StatusSources{
            .engine = *monitors.engine,
            .watcher = *watcher,
            .battery = *battery,
            .memory = *memory,
            .thermal = *thermal,
            .sensors = *sensorMonitor,
            .load = *load,
            .lock = *lock,
            .process = *process,
            .usage = *usage,
            .browserTabs = nullptr,
            .cloud = nullptr,
            .lastPong = std::nullopt,
            .liveUntil = QDateTime(),
        };
    }

    TempHome home;
    MonitorRig monitors;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    platform::FakeHostStatistics host;
    platform::FakeProcessTable table;
    platform::FakeSensors sensors;
    platform::FakeHostName hostName;
    InstalledFakes fakes; // after the fakes: emptied before they go
    // After the fakes and their slots: the services go first.
    std::unique_ptr<AgentWatcher> watcher;
    std::unique_ptr<BatteryMonitor> battery;
    std::unique_ptr<ThermalMonitor> thermal;
    std::unique_ptr<MemoryMonitor> memory;
    std::unique_ptr<SensorMonitor> sensorMonitor;
    std::unique_ptr<LoadMonitor> load;
    std::unique_ptr<LockMonitor> lock;
    std::unique_ptr<ProcessMonitor> process;
    std::unique_ptr<UsageHistory> usage;
};

} // namespace

TEST(StatusSources, TheSnapshotComesFromTheMonitorsAndFakesAlone) {
    SourcesRig rig;
    rig.host.setUsedMemory(6 * GiB);
    rig.host.setMemoryPressureLevel(4);
    rig.listing.set(QStringLiteral("602 /usr/bin/python3 python3 /opt/bin/aider --yes\n"));
    rig.make();

    // One memory reading and one agent pass, through the fakes, published.
    rig.memory->tick();
    int applied = 0;
    QObject::connect(rig.watcher.get(), &AgentWatcher::passApplied, [&] { ++applied; });
    rig.watcher->tickNow();
    ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    Workload editor;
    editor.kind = Workload::Kind::app;
    editor.title = editor.lead = QStringLiteral("Editor");
    editor.cpu = 12;
    rig.process->setWorkloads({editor});
    rig.lock->setLocked(true);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    StatusSources sources = rig.sources();
    sources.lastPong = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    sources.liveUntil = now.addSecs(60);
    const MachineStatus s = StatusBuilder(sources, now).statusPayload();

    EXPECT_EQ(s.host, QStringLiteral("Lab Box"));
    EXPECT_DOUBLE_EQ(s.ram.used, 6.0);
    EXPECT_DOUBLE_EQ(s.ram.total, 16.0);
    EXPECT_EQ(s.ram.pressure, 4);
    EXPECT_EQ(s.load, QStringLiteral("squeezed"));
    EXPECT_EQ(s.memoryCritical, true);
    // The agent the watcher found in the fake listing holds the machine awake.
    EXPECT_EQ(s.agents, std::vector<QString>{QStringLiteral("aider")});
    EXPECT_EQ(s.state, QStringLiteral("awake"));
    EXPECT_TRUE(s.holding);
    EXPECT_TRUE(s.locked);
    ASSERT_TRUE(s.apps);
    ASSERT_EQ(s.apps->size(), 1u);
    EXPECT_EQ(s.apps->front().title, QStringLiteral("Editor"));
    EXPECT_EQ(s.apps->front().cpu, 12);
    EXPECT_EQ(s.uptimeMinutes, 10);
    EXPECT_EQ(s.pongTs, QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(s.live, true);
    // No link to the phone and no tab reader given: neither is reported.
    EXPECT_FALSE(s.cloud);
    EXPECT_FALSE(s.browserTabs);
}
