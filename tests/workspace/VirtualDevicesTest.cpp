/*
 * Tests how VirtualDevices turns sampled process records into listed simulators and emulators:
 * which processes qualify, how names, system versions, process counts and summed memory and CPU
 * are derived, and how the results are ordered. Command lines come either from one ps run answered
 * by a FakeCommandRunner or from real fixture processes. Simulator names come from a scripted tool
 * whose answers are cached against an injectable clock. A FakeSimulatorTool must outlive every
 * gather call in its test, since its constructor installs the tool path and clock and its
 * destructor removes them and clears the cache.
 */
#include "workspace/VirtualDevices.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"
#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "support/TempHome.h"
#include "workspace/FixtureProcess.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

constexpr const char* kUdid = "8F2A6C1E-2B7D-4E55-9C1A-3D0E5B7A9F10";

// One booted device under a runtime key that parses to "iOS 17.2", plus an empty second runtime,
// so later answers can differ only in the device name.
QByteArray simulatorAnswer(const char* name) {
    return QStringLiteral(R"({"devices": {
        "com.apple.CoreSimulator.SimRuntime.iOS-17-2": [
            {"udid": "%1", "name": "%2", "state": "Booted"}],
        "com.apple.CoreSimulator.SimRuntime.watchOS-10-0": []}})")
        .arg(QLatin1StringView(kUdid), QLatin1StringView(name))
        .toUtf8();
}

// Gather takes the device id from the path segment after "/Devices/", which is why pid 400 below,
// whose line has no such segment, is not listed.
QString simulatorCommand() {
    return QStringLiteral(
               "/Library/Developer/PrivateFrameworks/CoreSimulator.framework/launchd_sim "
               "/Users/me/Library/Developer/CoreSimulator/Devices/%1/data/var/run/"
               "launchd_bootstrap.plist")
        .arg(QLatin1StringView(kUdid));
}

// A stand-in simulator tool: logs each run, prints the answer file, or fails when told to.
class FakeSimulatorTool {
public:
    FakeSimulatorTool() {
        // The script appends its arguments to "calls" and fails while a "fail" file exists, so
        // tests can count runs and switch failure on just by writing a file.
        write("xcrun", "#!/bin/sh\ndir=$(dirname \"$0\")\necho \"$*\" >> \"$dir/calls\"\n"
                       "[ -f \"$dir/fail\" ] && { echo 'xcrun: error'; exit 1; }\n"
                       "cat \"$dir/answer.json\"\n");
        // Without owner execute permission the script could not be launched at all.
        QFile::setPermissions(dir_.path() + "/xcrun",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write("answer.json", simulatorAnswer("iPhone 15 Pro"));
        PlatformFacts::setSimulatorToolForTesting(dir_.path() + "/xcrun");
        // Clearing cached names here and again in the destructor keeps one test's answers from
        // naming another test's simulator.
        VirtualDevices::resetForTesting();
        // Gather reads time through this clock, so tests age the cache by moving the public now
        // field instead of sleeping.
        VirtualDevices::setClockForTesting([this] { return now; });
    }
    ~FakeSimulatorTool() {
        PlatformFacts::setSimulatorToolForTesting({});
        VirtualDevices::setClockForTesting({});
        VirtualDevices::resetForTesting();
    }
    void write(const QString& name, const QByteArray& content) const {
        QFile f(dir_.path() + "/" + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    }
    // Each run leaves one line holding its arguments; a tool that never ran leaves no file and
    // yields an empty list.
    QStringList calls() const {
        QFile f(dir_.path() + "/calls");
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QDateTime now = QDateTime(QDate(2026, 9, 23), QTime(12, 0), Qt::UTC);

private:
    QTemporaryDir dir_;
};

// The name is the text after the last slash of path, so "/x/launchd_sim" gives "launchd_sim".
ProcRecord record(int32_t pid, int32_t ppid, const QString& path, uint64_t footprint = 0,
                  double cpu = 0) {
    ProcRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.path = path;
    r.name = path.section(u'/', -1);
    r.footprint = footprint;
    r.cpu = cpu;
    return r;
}

// Answers `ps` with the given command lines.
platform::FakeCommandRunner::Handler psAnswering(std::map<int32_t, QString> lines) {
    // Only the ps command gets an answer, one "pid command-line" row per entry; every other
    // command gets nullopt, so the simulator tool gets no result through this runner.
    return
        [lines](const QString& path, const QStringList&) -> std::optional<platform::CommandResult> {
            if (path != QLatin1StringView(PlatformFacts::ps)) return std::nullopt;
            QByteArray out;
            for (const auto& [pid, line] : lines)
                out += QByteArray::number(pid) + " " + line.toUtf8() + "\n";
            return platform::CommandResult{out, 0};
        };
}

} // namespace

TEST(VirtualDevices, SystemVersions) {
    // The text after the last dot is split on dashes: the first part becomes the system name and
    // the rest are joined with dots, so "iOS-17-2" gives "iOS 17.2".
    EXPECT_EQ(VirtualDevices::systemVersion("com.apple.CoreSimulator.SimRuntime.iOS-17-2"),
              "iOS 17.2");
    EXPECT_EQ(VirtualDevices::systemVersion("com.apple.CoreSimulator.SimRuntime.watchOS-10-0"),
              "watchOS 10.0");
    // A key with no dash after its last dot comes back as that last segment unchanged.
    EXPECT_EQ(VirtualDevices::systemVersion("com.example.custom"), "custom");
    // Empty dash-separated parts are dropped, so "iOS--18-0-" still gives "iOS 18.0".
    EXPECT_EQ(VirtualDevices::systemVersion("x.iOS--18-0-"), "iOS 18.0");

    const auto parse = [](const char* text) {
        return VirtualDevices::parseDevices(QJsonDocument::fromJson(text).object());
    };
    // A devices value that is not an object, a runtime value that is not an array, or an array
    // element that is not an object makes the whole parse fail.
    EXPECT_FALSE(parse(R"({"devices": []})"));
    EXPECT_FALSE(parse(R"({"devices": {"r.iOS-17-2": {}}})"));
    EXPECT_FALSE(parse(R"({"devices": {"r.iOS-17-2": [3]}})"));
    // An entry whose udid is not a string is skipped, and a repeated udid keeps the last name, so
    // "A" maps to "New" with the version from its runtime key.
    EXPECT_EQ(parse(R"({"devices": {"r.iOS-17-2": [{"udid": 1, "name": "x"},
                                                    {"udid": "A", "name": "Old"},
                                                    {"udid": "A", "name": "New"}]}})"),
              (std::map<QString, VirtualDevices::Device>{{"A", {"New", "iOS 17.2"}}}));
}

TEST(VirtualDevices, NothingRunsWithoutDevices) {
    FakeSimulatorTool tool;
    ToolRoads roads;
    platform::FakeCommandRunner runner(psAnswering({}));
    platform::CommandRunner::install(&runner);
    std::map<int32_t, ProcRecord> records{{10, record(10, 1, "/usr/bin/node")}};
    // With only a non-device process, or no processes, gather finds no candidate and returns
    // nothing.
    EXPECT_TRUE(VirtualDevices::gather(records).empty());
    EXPECT_TRUE(VirtualDevices::gather({}).empty());
    platform::CommandRunner::install(nullptr);
    // Checked after uninstalling: without a candidate neither ps nor the simulator tool is run.
    EXPECT_TRUE(runner.calls().empty());
}

TEST(VirtualDevices, RecordsFromTheSample) {
    // The simulator tool cannot run on this platform: a simulator is still listed, unnamed.
    VirtualDevices::resetForTesting();
    ToolRoads roads;
    platform::FakeCommandRunner runner(psAnswering({
        {100, simulatorCommand()},
        {200, "qemu-system-aarch64 -netdelay none -avd Pixel_8_API_34 -no-snapshot"},
        {300, "qemu-system-x86_64 -avd"},
        {400, "launchd_sim /tmp/nothing-here"},
    }));
    platform::CommandRunner::install(&runner);
    std::map<int32_t, ProcRecord> records;
    // Memory sums in units of 2^30 bytes: 1 for the launcher plus 11 children × 0.5 gives 6.5; CPU
    // is 10 + 11 × 1 = 21; the launcher and its 11 children make 12 processes.
    records[100] = record(100, 1, "/x/launchd_sim", 1073741824ull, 10);
    for (int32_t i = 101; i < 112; ++i)
        records[i] = record(i, 100, "/x/sim-daemon", 536870912ull, 1);
    records[200] = record(200, 1, "/sdk/emulator/qemu/qemu-system-aarch64");
    for (int32_t i = 201; i < 205; ++i)
        records[i] = record(i, 200, "/sdk/emulator/helper");
    // "-avd" with nothing after it gives no device name, so the generic name is used.
    records[300] = record(300, 1, "/sdk/qemu-system-x86_64");
    records[400] = record(400, 1, "/x/launchd_sim");           // no "/Devices/": not listed
    records[500] = record(500, 1, "/x/launchd_sim");           // ps gave nothing: not listed
    records[600] = record(600, 1, "/sdk/qemu-system-riscv64"); // ps gave nothing: still listed

    const std::vector<BackgroundService> devices = VirtualDevices::gather(records);
    platform::CommandRunner::install(nullptr);
    int psRuns = 0, toolRuns = 0;
    for (const auto& call : runner.calls())
        ++(call.path == QLatin1StringView(PlatformFacts::ps) ? psRuns : toolRuns);
    EXPECT_EQ(psRuns, 1); // one ps run for all of them
    // The tool is tried once but gets no answer, which leaves the simulator named "iOS Simulator"
    // and its detail without a system version.
    EXPECT_EQ(toolRuns, 1);
    ASSERT_EQ(devices.size(), 4u);

    // Output is ordered by name, and the two same-named emulators come out as 300 then 600.
    EXPECT_EQ(devices[0].name, "Android emulator");
    EXPECT_EQ(devices[0].pid, 300);
    EXPECT_EQ(devices[1].name, "Android emulator");
    EXPECT_EQ(devices[1].pid, 600);
    EXPECT_EQ(devices[1].detail, "Android emulator · 1 processes");

    const BackgroundService& emulator = devices[2];
    // The -avd value with underscores turned into spaces; qemu plus its 4 helpers make 5
    // processes.
    EXPECT_EQ(emulator.name, "Pixel 8 API 34");
    EXPECT_EQ(emulator.kind, "Android");
    EXPECT_EQ(emulator.detail, "Android emulator · 5 processes");
    // Emulators get no folder and no device id; only simulators carry the id from their path.
    EXPECT_EQ(emulator.dir, "");
    EXPECT_FALSE(emulator.device);

    const BackgroundService& simulator = devices[3];
    EXPECT_EQ(simulator.name, "iOS Simulator");
    EXPECT_EQ(simulator.kind, "Simulator");
    EXPECT_EQ(simulator.detail, "12 processes");
    EXPECT_EQ(simulator.device, kUdid);
    EXPECT_DOUBLE_EQ(simulator.gb, 6.5);
    EXPECT_DOUBLE_EQ(simulator.cpu, 21);
    EXPECT_FALSE(simulator.byGone);
    EXPECT_FALSE(simulator.by);
}

TEST(VirtualDevices, RealSimulatorAndEmulatorProcesses) {
    TempHome home;
    FakeSimulatorTool tool;
    // The helpers are installed under launcher and emulator names so the running processes carry
    // those names.
    const QString sim = home.file("sdk/launchd_sim");
    const QString qemu = home.file("sdk/emulator/qemu-system-aarch64");
    ASSERT_TRUE(FixtureProcess::installHelper(sim));
    ASSERT_TRUE(FixtureProcess::installHelper(qemu));
    const QStringList simArgs = simulatorCommand().split(u' ').mid(1);
    // The environment value sets how many sleeping children the helper starts, giving families of
    // 3 and 2 processes.
    FixtureProcess simulator(sim, simArgs, home.path(), {{"TOLVENOR_IDLER_CHILDREN", "2"}});
    FixtureProcess emulator(qemu, {"-netdelay", "none", "-avd", "Pixel_8_API_34", "-no-snapshot"},
                            home.path(), {{"TOLVENOR_IDLER_CHILDREN", "1"}});
    // Waiting for the full family keeps the process counts from racing the children's start-up.
    ASSERT_TRUE(waitForFamily(simulator.pid(), {"launchd_sim", "sleep", "sleep"}));
    ASSERT_TRUE(waitForFamily(emulator.pid(), {"qemu-system-aarch64", "sleep"}));

    std::vector<BackgroundService> devices = VirtualDevices::gather(descendantRecords());
    ASSERT_EQ(devices.size(), 2u);
    // 'P' sorts before 'i', so the emulator comes first.
    EXPECT_EQ(devices[0].name, "Pixel 8 API 34"); // upper case sorts before lower case
    EXPECT_EQ(devices[0].pid, emulator.pid());
    EXPECT_EQ(devices[0].detail, "Android emulator · 2 processes");
    EXPECT_TRUE(devices[0].startedAt);
    EXPECT_GT(devices[0].gb, 0);
    EXPECT_EQ(devices[1].name, "iPhone 15 Pro");
    EXPECT_EQ(devices[1].pid, simulator.pid());
    // Now that the tool answered, the runtime's system version replaces the generic detail.
    EXPECT_EQ(devices[1].detail, "iOS 17.2 · 3 processes");
    EXPECT_EQ(devices[1].device, kUdid);
    EXPECT_EQ(tool.calls(), QStringList{"simctl list devices booted -j"});

    // Ten seconds later the tool is not asked again; 31 seconds after the first run it is.
    tool.write("answer.json", simulatorAnswer("Renamed"));
    tool.now = tool.now.addSecs(10);
    EXPECT_EQ(VirtualDevices::gather(descendantRecords())[1].name, "iPhone 15 Pro");
    EXPECT_EQ(tool.calls().size(), 1);
    tool.now = tool.now.addSecs(21);
    EXPECT_EQ(VirtualDevices::gather(descendantRecords())[1].name, "Renamed");
    EXPECT_EQ(tool.calls().size(), 2);

    // A failing tool keeps the names it gave before.
    tool.write("fail", "");
    // 62 seconds after the first run the cache has expired again, so the tool runs and fails.
    tool.now = tool.now.addSecs(31);
    devices = VirtualDevices::gather(descendantRecords());
    EXPECT_EQ(tool.calls().size(), 3);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Pixel 8 API 34");
    EXPECT_EQ(devices[1].name, "Renamed");
    EXPECT_EQ(devices[1].detail, "iOS 17.2 · 3 processes");
}

TEST(VirtualDevices, AnEmulatorIsNamedFromPastTheCutOfALongCommandLine) {
    TempHome home;
    const QString qemu = home.file("sdk/emulator/qemu-system-x86_64");
    ASSERT_TRUE(FixtureProcess::installHelper(qemu));
    FixtureProcess emulator(qemu, {"-feature", QString(5000, u'x'), "-avd", "Pixel_8_API_34"},
                            home.path());
    ASSERT_TRUE(waitForFamily(emulator.pid(), {"qemu-system-x86_64"}));
    // The sampler's pass, which keeps only the start of the line.
    ASSERT_TRUE(platform::ProcessTable::current().pass(0));
    const std::vector<BackgroundService> devices = VirtualDevices::gather(descendantRecords());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Pixel 8 API 34");
}
