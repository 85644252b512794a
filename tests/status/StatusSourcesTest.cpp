// The status snapshot built from the monitors it reads, over fakes, with no application model
// anywhere: what the fakes report reaches the record through the sources alone.

#include "status/StatusBuilder.h"

#include "awake/AgentWatcher.h"
#include "StatusRig.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>

TEST(StatusSources, TheSnapshotComesFromTheMonitorsAndFakesAlone) {
    StatusRig rig;
    const uint64_t GiB = StatusRig::GiB;
    rig.hostName.name = QStringLiteral("Lab Box");
    rig.host.setUptime(600);
    rig.host.setUsedMemory(6 * GiB);
    rig.host.setMemoryPressureLevel(4);
    rig.listing.set(QStringLiteral("602 /usr/bin/python3 python3 /opt/bin/aider --yes\n"));
    rig.rebuild();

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
    sources.cloud = nullptr; // no link to the phone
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
