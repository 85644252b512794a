// The status snapshot built from its sources over fakes, without the application: every
// field's source, rounding and presence, the caps, this program left out, the app and memory
// rows, the culprits, and readings that are not numbers.

#include "status/StatusBuilder.h"

#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/ThermalMonitor.h"
#include "machine/HardwareInfo.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/NetworkInfo.h"
#include "machine/UsageHistory.h"
#include "platform/Bundle.h"
#include "process/ProcInfo.h"
#include "record/Rounding.h"
#include "status/StatusRig.h"
#include "workspace/AgentScannerProbe.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

Workload app(const QString& title, double cpu, std::vector<int32_t> pids = {},
             std::optional<QString> folder = {}) {
    Workload w;
    w.kind = Workload::Kind::app;
    w.title = title;
    w.lead = title;
    w.cpu = cpu;
    w.gb = 0.25;
    w.processes = int(pids.size());
    w.pids = std::move(pids);
    w.folder = std::move(folder);
    return w;
}

Workload worktree(const QString& title, const QString& lead, double cpu,
                  std::vector<int32_t> pids) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.lead = lead;
    w.cpu = cpu;
    w.pids = std::move(pids);
    w.processes = int(w.pids.size());
    return w;
}

class StatusBuilderTest : public ::testing::Test {
protected:
    ~StatusBuilderTest() override { Bundle::setOverridesForTesting(std::nullopt); }
    MachineStatus build() { return StatusBuilder(rig.sources()).statusPayload(); }
    StatusBuilder builder() { return StatusBuilder(rig.sources()); }
    StatusRig rig;
};

} // namespace

TEST_F(StatusBuilderTest, FieldsComeFromTheServices) {
    // Process-wide readers that other tests may have started.
    HardwareInfo::reset();
    NetworkInfo::stop();
    rig.host.setUsedMemory(uint64_t(7.25 * StatusRig::GiB));
    rig.host.setPhysicalMemory(uint64_t(15.5 * StatusRig::GiB));
    rig.host.setMemoryPressureLevel(4);
    rig.host.setStartupVolume(platform::VolumeCapacity{int64_t(100.25 * StatusRig::GiB),
                                                       int64_t(499.6 * StatusRig::GiB)});
    rig.host.setSwapUsage(platform::SwapUsage{4 * StatusRig::GiB, 2 * StatusRig::GiB,
                                              uint64_t(2.04 * StatusRig::GiB)});
    rig.host.setUptime(3 * 3600 + 59);
    rig.sensors.setTemperatures({61.26, 61.26});
    rig.sensors.setFans({{1200, 1000, 6000}, {7000, 1000, 5000}});
    rig.rebuild();
    rig.readMemory();
    rig.readTemperature();
    rig.load->tick();
    rig.engine->setManualOn(true);
    rig.engine->setDeadline(QDateTime::currentDateTimeUtc().addMSecs(90'700));
    rig.watcher->setSnoozeUntil(QDateTime::currentDateTimeUtc().addSecs(30));
    rig.lock->setLocked(true);
    rig.lastPong = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    Bundle::setOverridesForTesting(
        QVariantMap{{"CFBundleShortVersionString", "2.4.1"}, {"CFBundleVersion", "123"}});

    const MachineStatus s = build();
    EXPECT_EQ(s.host, QStringLiteral("Ada's Workstation"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(s.machineID.value_or("")).hasMatch());
    EXPECT_EQ(s.state, QStringLiteral("awake"));
    EXPECT_TRUE(s.holding);
    EXPECT_TRUE(s.manual);
    EXPECT_EQ(s.manualRemaining, 90);
    EXPECT_EQ(s.watchSnoozeMinutes, 1);
    EXPECT_TRUE(s.locked);
    EXPECT_DOUBLE_EQ(s.ram.used, 7.3);
    EXPECT_DOUBLE_EQ(s.ram.total, 16.0);
    EXPECT_EQ(s.ram.pressure, 4);
    EXPECT_EQ(s.temp, 61.3);
    EXPECT_EQ(s.tempHistory, std::vector<double>{61.3});
    EXPECT_EQ(s.ramHistory, std::vector<double>{7.3});
    EXPECT_EQ(s.diskFree, 100.3);
    EXPECT_EQ(s.diskTotal, 500.0);
    EXPECT_EQ(s.swapUsed, 2.0);
    EXPECT_EQ(s.uptimeMinutes, 180);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(s.ts.value_or(""))
                    .hasMatch());
    EXPECT_EQ(s.pongTs, QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(s.build, 10);
    EXPECT_EQ(s.appVersion, QStringLiteral("2.4.1"));
    EXPECT_EQ(s.bundleBuild, 123);
    ASSERT_TRUE(s.fan);
    EXPECT_EQ(s.fan->rpm, 7000);
    EXPECT_EQ(s.fan->load, 1.0);
    EXPECT_EQ(s.load, QStringLiteral("squeezed"));
    EXPECT_EQ(s.memoryCritical, true);
    EXPECT_EQ(s.thermal, 0);
    EXPECT_EQ(s.live, false);
    // No battery: no battery figures, but the guardrail's setting all the same.
    EXPECT_FALSE(s.battery);
    EXPECT_EQ(s.guardPct, 20);
    EXPECT_EQ(s.guardOn, true);
    // Nothing here reports a lid, a network or the hardware (not loaded); the cloud link has
    // not started.
    EXPECT_FALSE(s.lidClosed);
    EXPECT_FALSE(s.network);
    EXPECT_FALSE(s.hw);
    EXPECT_EQ(s.cloud, QStringLiteral("disabled: starting"));
    EXPECT_TRUE(s.agentkit);
    EXPECT_FALSE(s.browserTabs);

    // It travels: encoded and decoded again, the same values.
    const std::optional<QByteArray> json = s.encode();
    ASSERT_TRUE(json);
    const std::optional<MachineStatus> back = MachineStatus::decode(*json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ram.used, 7.3);
    EXPECT_EQ(back->fan, s.fan);
    EXPECT_EQ(back->memoryCritical, true);
}

TEST_F(StatusBuilderTest, SmallFieldsByTheirRules) {
    // A battery that runs the machine.
    rig.battery->fixture(true, 41, false, false);
    MachineStatus s = build();
    ASSERT_TRUE(s.battery);
    EXPECT_EQ(s.battery->percent, 41);
    EXPECT_FALSE(s.battery->onAC);
    EXPECT_FALSE(s.memoryCritical); // left out rather than false
    EXPECT_FALSE(s.why);
    EXPECT_FALSE(s.fan); // no fans

    // The state word, tested in its order.
    struct Case {
        bool thermal, guardrail, manual;
        const char* state;
    };
    for (const Case& c :
         {Case{true, true, true, "cooling"}, Case{false, true, true, "guardrail"},
          Case{false, false, true, "awake"}, Case{false, false, false, "asleep-ok"}}) {
        rig.engine->setThermalBlocked(c.thermal);
        rig.engine->setGuardrailBlocked(c.guardrail);
        rig.engine->setManualOn(c.manual);
        EXPECT_EQ(build().state, QString::fromLatin1(c.state));
    }

    // A snooze that ended a second ago; agents that hold the machine awake for 5 minutes.
    rig.watcher->setSnoozeUntil(QDateTime::currentDateTimeUtc().addSecs(-1));
    rig.watcher->setSessionStart(QDateTime::currentDateTimeUtc().addSecs(-301));
    EXPECT_FALSE(build().watchSnoozeMinutes);
    EXPECT_FALSE(build().agentMinutes); // no agent hold
    rig.engine->setAgentHold(true);
    EXPECT_EQ(build().agentMinutes, 5);
    rig.liveUntil = QDateTime::currentDateTimeUtc().addSecs(60);
    EXPECT_EQ(build().live, true);

    // Version keys that are missing or not plain numbers.
    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleVersion", "1.0.3"}});
    EXPECT_EQ(build().appVersion, QStringLiteral("?"));
    EXPECT_EQ(build().bundleBuild, 0);
    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleVersion", 7}});
    EXPECT_EQ(build().bundleBuild, 0);

    // No name from the system.
    rig.hostName.name.reset();
    EXPECT_EQ(build().host, QStringLiteral("Mac"));
}

TEST_F(StatusBuilderTest, FanSummary) {
    using Fan = FanMonitor::Fan;
    EXPECT_FALSE(StatusBuilder::fanSummary({}));
    EXPECT_EQ(StatusBuilder::fanSummary({Fan{1200, 0, 6000}, Fan{7000, 0, 5000}}),
              (FanInfo{7000, 1.0}));
    EXPECT_EQ(StatusBuilder::fanSummary({Fan{2500.9, 0, 0}}), (FanInfo{2500, 0.0}));
    EXPECT_EQ(StatusBuilder::fanSummary({Fan{1234, 0, 5000}}), (FanInfo{1234, 0.25}));
    EXPECT_EQ(StatusBuilder::fanSummary({Fan{-5, 0, 5000}}), (FanInfo{0, 0.0}));
}

TEST_F(StatusBuilderTest, ThisProgramIsLeftOutAndListsAreCapped) {
    const int32_t own = ProcInfo::ownPID();
    // Ten memory users, the heaviest of them this program.
    rig.put(own, "/opt/tolvenor/tolvenor", std::nullopt, 20 * StatusRig::GiB);
    for (int i = 0; i < 9; ++i)
        rig.put(5000 + i, QString("/opt/tool%1/tool%1").arg(i), std::nullopt,
                uint64_t(10 - i) * StatusRig::GiB / 4);
    rig.readMemory();

    std::vector<Workload> list{app("tolvenor", 90, {own})};
    for (int i = 0; i < 12; ++i)
        list.push_back(app(QString("App%1").arg(i), 1, {}));
    for (int i = 0; i < 3; ++i)
        list.insert(list.begin() + 2, worktree(QString("wt%1").arg(i), "node", 1, {}));
    rig.process->setWorkloads(list);

    const MachineStatus s = build();
    std::vector<QString> names;
    for (const auto& row : s.ram.top)
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<QString>{"tool0", "tool1", "tool2", "tool3", "tool4", "tool5"}));
    ASSERT_TRUE(s.apps);
    ASSERT_EQ(s.apps->size(), 8u);
    EXPECT_EQ(s.apps->front().title, QStringLiteral("App0"));
    EXPECT_EQ(s.apps->back().title, QStringLiteral("App7"));
    EXPECT_EQ(builder().workloads().size(), 15u);
}

TEST_F(StatusBuilderTest, AppRowsTakeTheToolTheyRun) {
    const QString site = rig.home.file("code/site");
    const QString api = rig.home.file("code/api");
    rig.home.write("code/site/package.json", R"({"name": "site"})");
    QDir().mkpath(api);
    rig.put(701, "/opt/node/bin/node", site, StatusRig::GiB,
            "node /x/node_modules/.bin/vite --port 5173");
    rig.put(702, "/opt/node/bin/node", api, StatusRig::GiB, "node server.js");
    rig.apps.putApp("/usr/bin/term", {"org.example.Term", "Term", true});
    rig.put(700, "/usr/bin/term", std::nullopt);
    rig.processes[701].identity.ppid = 700;
    rig.table.put(701, rig.processes[701]);
    // Origins and folders come from the sampler's pass, never read again for the row.
    rig.sampleProcesses();

    StatusBuilder b = builder();
    const AppInfo vite = b.appInfo(app("node", 42.9, {701}, site));
    EXPECT_EQ(vite.title, QStringLiteral("Vite"));
    EXPECT_EQ(vite.proc, QStringLiteral("node"));
    EXPECT_EQ(vite.tool, QStringLiteral("Vite"));
    EXPECT_EQ(vite.pkg, QStringLiteral("site"));
    EXPECT_EQ(vite.place, QStringLiteral("site"));
    EXPECT_EQ(vite.cpu, 42);
    EXPECT_EQ(vite.gb, 0.3);
    // Started from the terminal, by a program of the person's own: the launcher's icon and
    // the folder.
    EXPECT_EQ(vite.icon, QStringLiteral("org.example.Term"));
    EXPECT_EQ(vite.cli, true);
    EXPECT_EQ(vite.origin, QStringLiteral("user"));
    EXPECT_EQ(vite.dir, QStringLiteral("~/code/site"));

    const AppInfo plain = b.appInfo(app("node", 1, {702}, api));
    EXPECT_EQ(plain.title, QStringLiteral("node")); // the tool is "Node"
    EXPECT_EQ(plain.tool, QStringLiteral("Node"));
    EXPECT_FALSE(plain.icon);
    EXPECT_FALSE(plain.cli);
    EXPECT_EQ(plain.dir, QStringLiteral("~/code/api")); // no app, the person's own program

    const AppInfo term = b.appInfo(app("term", 1, {700}));
    EXPECT_EQ(term.icon, QStringLiteral("org.example.Term"));
    EXPECT_FALSE(term.cli);
    EXPECT_FALSE(term.dir); // the app itself
    EXPECT_FALSE(term.tool);
    EXPECT_FALSE(term.place);
}

TEST_F(StatusBuilderTest, MemoryRows) {
    const QString api = rig.home.file("code/api");
    QDir().mkpath(api);
    rig.put(801, "/usr/bin/python3", api, 3 * StatusRig::GiB, "python3 -m uvicorn app:main");
    // No folder of its own: the row looks at the working folder for a tool with a logo.
    rig.put(802, "/opt/bun/bun", rig.home.file("code/web"), 2 * StatusRig::GiB, "bun run dev");
    QDir().mkpath(rig.home.file("code/web"));
    rig.put(803, "/opt/mystery/mystery", std::nullopt, StatusRig::GiB, "mystery");
    rig.sampleProcesses();
    // Started after the pass: nothing of it is read on the way to the snapshot.
    rig.put(804, "/opt/late/late", rig.home.file("code/web"), StatusRig::GiB, "late");

    StatusBuilder b = builder();
    const auto withFolder = b.memoryRow({"python3", api, 3.04, 801});
    EXPECT_EQ(withFolder.proc, QStringLiteral("python3"));
    EXPECT_TRUE(withFolder.tool);
    EXPECT_EQ(withFolder.place, QStringLiteral("api"));
    EXPECT_EQ(withFolder.gb, 3.0);

    const auto bun = b.memoryRow({"bun", std::nullopt, 2, 802});
    EXPECT_EQ(bun.name, QStringLiteral("Bun"));
    EXPECT_EQ(bun.tool, QStringLiteral("Bun"));
    EXPECT_EQ(bun.proc, QStringLiteral("bun"));
    EXPECT_FALSE(bun.place);

    const auto mystery = b.memoryRow({"mystery", std::nullopt, 1, 803});
    EXPECT_EQ(mystery.name, QStringLiteral("mystery"));
    EXPECT_FALSE(mystery.tool);
    EXPECT_FALSE(mystery.proc);
    EXPECT_EQ(mystery.origin, QStringLiteral("user"));
    EXPECT_FALSE(mystery.dir); // no working folder

    const auto late = b.memoryRow({"late", std::nullopt, 1, 804});
    EXPECT_FALSE(late.origin);
    EXPECT_FALSE(late.dir);
}

TEST_F(StatusBuilderTest, WorkloadCulprits) {
    const QString home = rig.home.path();
    rig.home.write("code/web/package.json", R"({"name": "web"})");
    rig.put(901, "/usr/bin/node", home + "/code/web", 0, "node server.js");
    rig.put(902, "/usr/bin/ffmpeg", QStringLiteral("/tmp"), 0, "ffmpeg -i in.mov out.mp4");
    rig.put(903, "/usr/bin/node", home + "/code/web", 0, "node /x/node_modules/.bin/vite");
    rig.put(904, "/usr/bin/node", home + "/code/bare", 0, "node index.js");
    QDir().mkpath(home + "/code/bare");
    rig.sampleProcesses([&] {
        rig.burn(901, 4'000'000'000);
        rig.burn(903, 1'000'000'000);
    });
    StatusBuilder b = builder();

    // No reason, no culprit.
    EXPECT_FALSE(b.causePayload({app("Editor", 99)}));

    // Battery alone needs 50 %; with heat too, 25 % will do.
    rig.battery->fixture(true, 50, false, false);
    EXPECT_FALSE(builder().causePayload({app("Editor", 40)}));
    rig.thermal->setState(platform::ThermalState::fair);
    auto cause = builder().causePayload({app("Editor", 40)});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->name, QStringLiteral("Editor"));
    EXPECT_EQ(cause->reasons, (std::vector<QString>{"heat", "battery"}));
    EXPECT_EQ(cause->cores, 0.4);
    EXPECT_FALSE(cause->dir);
    EXPECT_FALSE(cause->gb);

    // Two at 80 %: the earlier one. The busiest process of a worktree is 901 (903 burnt
    // less, 999 has exited and counts 0); it runs Node in a package named web.
    cause = builder().causePayload(
        {worktree("feature-web-1a2b3c4", "node", 80, {999, 903, 901}), app("Other", 80)});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->name, QStringLiteral("web"));
    EXPECT_EQ(cause->tool, QStringLiteral("Node"));
    EXPECT_EQ(cause->pkg, QStringLiteral("web"));
    EXPECT_EQ(cause->dir, QStringLiteral("~/code/web"));
    EXPECT_EQ(cause->where, QStringLiteral("feature-web"));

    // Node without a package.
    cause = builder().causePayload({worktree("bare-work", "node", 60, {904})});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->name, QStringLiteral("Node"));
    EXPECT_EQ(cause->tool, QStringLiteral("Node"));
    EXPECT_FALSE(cause->pkg);

    // A working folder outside the home: the lead's name, the title without its hash suffix,
    // and no folder, tool or package.
    cause = builder().causePayload({worktree("encode-9f8e7d6", "ffmpeg", 150, {902})});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->name, QStringLiteral("ffmpeg"));
    EXPECT_EQ(cause->where, QStringLiteral("encode"));
    EXPECT_EQ(cause->cores, 1.5);
    EXPECT_FALSE(cause->dir);
    EXPECT_FALSE(cause->tool);
    EXPECT_FALSE(cause->pkg);

    // An exited process: no folder to read, so the same.
    cause = builder().causePayload({app("gone", 70, {999}, home + "/code/web")});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->name, QStringLiteral("gone"));
    EXPECT_FALSE(cause->dir);
    EXPECT_FALSE(cause->where);
}

TEST_F(StatusBuilderTest, MemoryCulpritAndItsCause) {
    const QString home = rig.home.path();
    for (const char* dir : {"code/a", "code/b", "code/c"})
        QDir().mkpath(home + "/" + dir);
    // A main checkout on branch main, as far as its files tell.
    rig.home.write("code/a/.git/HEAD", "ref: refs/heads/main\n");
    rig.put(1101, "/usr/bin/python3", home + "/code/a", 4 * StatusRig::GiB, "python3 a.py");
    rig.put(1102, "/usr/bin/python3", home + "/code/b", 3 * StatusRig::GiB, "python3 b.py");
    rig.put(1104, "/opt/chat/chat", std::nullopt, 5 * StatusRig::GiB / 2, "chat");
    rig.host.setMemoryPressureLevel(4);
    rig.sampleProcesses([&] { rig.burn(1101, 3'000'000'000); });
    // Started after the last process sample: no record, so its CPU counts 0.
    rig.put(1103, "/usr/bin/python3", home + "/code/c", 2 * StatusRig::GiB, "python3 c.py");
    rig.readMemory();
    ASSERT_FALSE(rig.process->lastRecords().count(1103));
    // Dev servers: one by its own pid, one by its folder (under another pid).
    DevServer byPid;
    byPid.pid = 1101;
    byPid.ports = {5173, 5174};
    byPid.dir = QStringLiteral("~/code/a");
    DevServer byFolder;
    byFolder.pid = 2202;
    byFolder.ports = {8000};
    byFolder.dir = QStringLiteral("~/code/b");
    AgentScannerProbe::setDevServers(*rig.process->scanner(), {byPid, byFolder});

    const auto culprit = builder().memoryCulprit();
    ASSERT_TRUE(culprit);
    EXPECT_EQ(culprit->pids, (std::vector<int32_t>{1101, 1102, 1103}));
    EXPECT_DOUBLE_EQ(culprit->gb, 9.0);
    EXPECT_FALSE(culprit->pkg); // several members
    ASSERT_EQ(culprit->members.size(), 3u);
    const CauseMember& a = culprit->members[0];
    EXPECT_EQ(a.where, QStringLiteral("a · main"));
    EXPECT_EQ(a.branch, QStringLiteral("main"));
    EXPECT_EQ(a.port, 5173);
    EXPECT_EQ(a.pid, 1101);
    const CauseMember& b = culprit->members[1];
    EXPECT_EQ(b.where, QStringLiteral("b"));
    EXPECT_FALSE(b.branch);
    EXPECT_EQ(b.port, 8000);
    EXPECT_EQ(b.pid, 2202); // the server's, not the process's
    EXPECT_FALSE(culprit->members[2].port);

    const double cpu = rig.process->lastRecords().at(1101).cpu +
                       rig.process->lastRecords().at(1102).cpu;
    auto cause = builder().causePayload({});
    ASSERT_TRUE(cause); // squeezed: the memory culprit
    EXPECT_EQ(cause->reasons, std::vector<QString>{"memory"});
    EXPECT_EQ(cause->where, QStringLiteral("3 folders"));
    EXPECT_EQ(cause->count, 3);
    EXPECT_EQ(cause->gb, 9.0);
    EXPECT_EQ(cause->cores, Rounding::tenth(cpu / 100));
    EXPECT_GT(cause->cores, 0.0);

    DevServer third;
    third.pid = 1103;
    third.ports = {3000};
    third.dir = QStringLiteral("~/code/c");
    AgentScannerProbe::setDevServers(*rig.process->scanner(), {byPid, byFolder, third});
    cause = builder().causePayload({});
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->where, QStringLiteral("3 servers"));

    const auto why = builder().whyLines({});
    EXPECT_EQ(why.at("memory"),
              QStringLiteral("Almost out of memory: the kernel reports critical pressure · ") +
                  culprit->phrase() + QStringLiteral(" hold 9.0 GB"));
}

TEST_F(StatusBuilderTest, ASingleMemoryCulprit) {
    const QString home = rig.home.path();
    rig.home.write("code/shop/package.json", R"({"name": "shop"})");
    rig.put(1201, "/opt/node/bin/node", home + "/code/shop", 3 * StatusRig::GiB, "node server.js");
    rig.put(1202, "/opt/chat/chat", std::nullopt, StatusRig::GiB, "chat");
    rig.host.setSwapUsage(platform::SwapUsage{16 * StatusRig::GiB, 0, 9 * StatusRig::GiB});
    rig.readMemory();
    rig.load->tick();

    const auto cause = builder().causePayload({});
    ASSERT_TRUE(cause);                             // 9 GB of swap: squeezed
    EXPECT_EQ(cause->name, QStringLiteral("node")); // the tool is "Node"
    EXPECT_EQ(cause->pkg, QStringLiteral("shop"));
    EXPECT_EQ(cause->where, QStringLiteral("shop"));
    EXPECT_EQ(cause->count, 1);
    EXPECT_EQ(cause->cores, 0.0); // no process sample yet
    EXPECT_FALSE(cause->tool);    // "Node" carries no logo here
    EXPECT_EQ(builder().whyLines({}).at("memory"),
              QStringLiteral("Swapping 9 GB · memory is tight · node holds 3.0 GB"));
}

TEST_F(StatusBuilderTest, ReadingsThatAreNotNumbersAreLeftOut) {
    rig.host.setUptime(std::nan(""));
    const MachineStatus s = build();
    EXPECT_FALSE(s.uptimeMinutes);
    EXPECT_TRUE(s.encode());
}

// Names from outside (the host's, a process's file name, an app's) may hold direction controls
// that make them read as other names; no text of the snapshot keeps one. An app's identifier
// names its icon's record and file, and stays as it is.
TEST_F(StatusBuilderTest, DirectionControlsReachNoShownText) {
    const QChar rlo(0x202e);
    rig.hostName.name = QStringLiteral("Ada's \u202eWorkstation");
    rig.put(5000, QStringLiteral("/opt/x/\u202egnp.exe"), std::nullopt, 3 * StatusRig::GiB);
    rig.apps.putApp("/usr/bin/term",
                    {QStringLiteral("org.example.T\u202eerm"), QStringLiteral("T\u202eerm"), true});
    rig.put(700, "/usr/bin/term", std::nullopt);
    rig.readMemory();
    rig.sampleProcesses();
    rig.process->setWorkloads({app(QStringLiteral("\u202egnp.exe"), 5, {5000}),
                               app(QStringLiteral("T\u202eerm"), 1, {700})});

    MachineStatus s = build();
    std::vector<QString> icons;
    Wire::eachText(s, [&](QLatin1String key, QString& text) {
        if (key == QLatin1String("icon"))
            icons.push_back(text);
        else
            EXPECT_FALSE(text.contains(rlo)) << key.data() << ": " << text.toStdString();
    });
    EXPECT_EQ(s.host, "Ada's Workstation");
    ASSERT_FALSE(s.ram.top.empty());
    EXPECT_EQ(s.ram.top.front().name, "gnp.exe");
    ASSERT_TRUE(s.apps);
    ASSERT_EQ(s.apps->size(), 2u);
    EXPECT_EQ(s.apps->front().title, "gnp.exe");
    EXPECT_EQ(icons, std::vector<QString>{QStringLiteral("org.example.T\u202eerm")});
}
