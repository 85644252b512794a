/*
 * Tests how AppParts sorts one app's processes into kinds and sums their CPU and memory per kind.
 * The kinds include app, pages, graphics, audio, network, extensions and helpers. The fixture
 * installs a FakeCommandRunner whose handler answers ps from the lines map, or fails outright when
 * psFails is set, so the tests can count how many command-line reads a call costs. The tests cover
 * classification by path and by --type arguments, and the rounding and ordering of the sums. They
 * also cover the per-pid kind cache, which is checked against the program stamp and cut back past
 * 2000 entries, and the one-line summary and meaning texts.
 */
#include "machine/AppParts.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print an AppPart in failure messages as kind, CPU, memory and count instead of raw
// bytes.
void PrintTo(const AppPart& p, std::ostream* os) {
    *os << p.k.toStdString() << " " << p.cpu << "% " << p.gb << " GB n=" << p.n;
}

namespace {

// Bytes in one GB as the tests count it, used to turn the gb arguments into footprints.
constexpr uint64_t kGB = 1ull << 30;

ProcRecord record(int32_t pid, const QString& path, double cpu, double gb) {
    ProcRecord r;
    r.pid = pid;
    r.name = path.mid(path.lastIndexOf('/') + 1);
    r.path = path;
    r.cpu = cpu;
    // Rounded up so the footprint is never below the requested amount: 0.05 GB is 53687091.2
    // bytes, which becomes 53687092.
    r.footprint = uint64_t(std::ceil(gb * double(kGB)));
    return r;
}

// Answers `ps` with the command lines it is given, for the pids asked for, and counts the
// runs.
class PartsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The kind cache outlives a single test, so it is cleared before and after each one to
        // keep the counts of runs and cached kinds independent.
        AppParts::forgetKinds();
        // The handler splits the last argument, e.g. "2,3", on commas and prints "pid command" for
        // each pid found in lines; pids without an entry are simply left out of the output.
        runner.setHandler(
            [this](const QString&,
                   const QStringList& args) -> std::optional<platform::CommandResult> {
                // Returning no result makes the run itself fail, which is the case the file-based
                // fallback test exercises.
                if (psFails) return std::nullopt;
                QByteArray out;
                for (const QString& pid : args.last().split(','))
                    if (auto it = lines.find(pid.toInt()); it != lines.end())
                        out += pid.toUtf8() + ' ' + it->second.toUtf8() + '\n';
                return platform::CommandResult{out, 0};
            });
        platform::CommandRunner::install(&runner);
    }
    void TearDown() override {
        // The runner is uninstalled so a later test never reaches this fixture's handler after it
        // is destroyed.
        platform::CommandRunner::install(nullptr);
        AppParts::forgetKinds();
    }

    // Keys records by pid; a later record with the same pid replaces the earlier one.
    std::map<int32_t, ProcRecord> table(const std::vector<ProcRecord>& records) {
        std::map<int32_t, ProcRecord> out;
        for (const ProcRecord& r : records)
            out[r.pid] = r;
        return out;
    }

    ToolRoads roads;
    platform::FakeCommandRunner runner;
    // Command lines by pid that the handler prints; tests change it between calls to see whether a
    // cached kind is reused or read again.
    std::map<int32_t, QString> lines;
    bool psFails = false;
};

// Paths inside one app bundle: its main executable, a renderer helper app and a generic helper app
// under Frameworks.
const QString kMain = "/Applications/Slack.app/Contents/MacOS/Slack";
const QString kRenderer =
    "/Applications/Slack.app/Contents/Frameworks/Slack Helper (Renderer).app/Contents/MacOS/"
    "Slack Helper (Renderer)";
const QString kHelper =
    "/Applications/Slack.app/Contents/Frameworks/Slack Helper.app/Contents/MacOS/Slack Helper";

} // namespace

TEST(AppParts, Kinds) {
    struct Case {
        QString path, command, kind;
    };
    // Rules are checked in order: a gpu-process argument on the generic helper gives graphics,
    // though that path alone gives helpers, and an unrecognised utility sub-type falls back to
    // helpers.
    const Case cases[] = {
        {kHelper, "--type=gpu-process", "graphics"}, // before the helper rule
        {"/opt/x/GPU Watcher", "", "graphics"},
        {kHelper, "--type=utility --utility-sub-type=audio.mojom.AudioService", "audio"},
        {"/opt/x/Audio Thing", "", "audio"},
        {"/opt/x/NetworkTool", "", "network"},
        {kHelper, "--type=utility --utility-sub-type=storage.mojom.StorageService", "helpers"},
        {"/System/Library/XPCServices/thing", "", "helpers"},
        {kMain, "", "app"},
        // Helpers here run the app's own executable with a --type= argument.
        {"/opt/google/chrome/chrome", "/opt/google/chrome/chrome --type=renderer", "pages"},
        {"/opt/google/chrome/chrome", "/opt/google/chrome/chrome --type=zygote", "helpers"},
        {"/usr/share/code/code",
         "/usr/share/code/code --type=utility --utility-sub-type=network.mojom.NetworkService",
         "network"},
        {"/usr/share/code/code", "/usr/share/code/code --unity-launch", "app"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppParts::kind(c.path, c.command), c.kind)
            << c.path.toStdString() << " " << c.command.toStdString();
}

// No split comes back for one process, or for two that are both of kind app.
TEST_F(PartsFixture, OneProcessOrOneKindGivesNothing) {
    EXPECT_FALSE(AppParts::of({1}, table({record(1, kMain, 50, 1)})));
    EXPECT_FALSE(AppParts::of({1, 2}, table({record(1, kMain, 50, 1), record(2, kMain, 5, 1)})));
    // A pid without a record is skipped.
    EXPECT_FALSE(AppParts::of({1, 9}, table({record(1, kMain, 50, 1)})));
}

TEST_F(PartsFixture, SumsRoundingAndOrder) {
    lines = {{2, "--type=renderer"}, {3, "--type=renderer"}, {4, "--type=gpu-process"}};
    // Only pids 2 to 4 lie in helper apps; the others are classed by path. Pages adds 10.2 and 0.4
    // to 10.6 %, shown as 11, and 0.5 and 0.3 to 0.8 GB over two processes. Parts are ordered by
    // CPU from the highest, and network stays at 0 % because its memory is above zero.
    const auto parts = AppParts::of(
        {1, 2, 3, 4, 5}, table({record(1, kMain, 2.5, 0.05), record(2, kRenderer, 10.2, 0.5),
                                record(3, kRenderer, 0.4, 0.3), record(4, kHelper, 0.4, 0.04),
                                record(5, "/opt/x/NetworkTool", 0, 0.2)}));
    ASSERT_TRUE(parts);
    // 2.5 rounds up to 3 and 0.05 GB to 0.1 (kept); graphics has 0 % and 0.0 GB (dropped).
    EXPECT_EQ(*parts, (std::vector<AppPart>{
                          {"pages", 11, 0.8, 2}, {"app", 3, 0.1, 1}, {"network", 0, 0.2, 1}}));
}

// Two kinds pass the one-kind check even when the filter then leaves a single part: the renderer's
// 0.04 GB shows as 0.0 and it has no CPU, so it is dropped.
TEST_F(PartsFixture, TwoKindsAreCountedBeforeTheFilter) {
    const auto parts =
        AppParts::of({1, 2}, table({record(1, kMain, 12, 1), record(2, kRenderer, 0, 0.04)}));
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (std::vector<AppPart>{{"app", 12, 1.0, 1}}));

    // A renderer that uses no CPU but 0.1 GB stays.
    const auto both =
        AppParts::of({1, 2}, table({record(1, kMain, 12, 1), record(2, kRenderer, 0, 0.1)}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->size(), 2u);
}

TEST_F(PartsFixture, OnlyHelpersCostACommandLineReadAndOnlyOnce) {
    lines = {{2, "--type=renderer --extension-process"}, {3, "--type=gpu-process"}};
    const auto records = table(
        {record(1, "/opt/x/GPU Tool", 1, 0), record(2, kRenderer, 1, 0), record(3, kHelper, 1, 0)});
    // Pid 1 is classed graphics by its name alone. Pids 2 and 3 are asked in one ps run, and the
    // extension flag wins over the renderer type, so pid 2 becomes extensions.
    const auto parts = AppParts::of({1, 2, 3}, records);
    ASSERT_TRUE(parts);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].args.last(), "2,3"); // the non-helper's line is never read
    std::set<QString> kinds;
    for (const AppPart& p : *parts)
        kinds.insert(p.k);
    EXPECT_EQ(kinds, (std::set<QString>{"graphics", "extensions"}));

    AppParts::of({1, 2, 3}, records);
    EXPECT_EQ(runner.calls().size(), 1u); // all known now
}

TEST_F(PartsFixture, APidRunningAnotherProgramIsReadAgain) {
    // The kind is kept by pid and the table's stamp of the program: a pid reused by another
    // helper (or one that ran exec) is asked about again, never taken for the old one.
    auto stamped = [](ProcRecord r, uint64_t stamp) {
        r.programStamp = stamp;
        return r;
    };
    lines = {{2, "--type=renderer"}};
    const auto first = AppParts::of(
        {1, 2}, table({stamped(record(1, kMain, 5, 0), 7), stamped(record(2, kHelper, 3, 0), 8)}));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (std::vector<AppPart>{{"app", 5, 0, 1}, {"pages", 3, 0, 1}}));

    // The new line would give graphics, but pid 2 still has stamp 8, so its cached kind, pages, is
    // used without a read.
    lines = {{2, "--type=gpu-process"}};
    const auto same = AppParts::of(
        {1, 2}, table({stamped(record(1, kMain, 5, 0), 7), stamped(record(2, kHelper, 3, 0), 8)}));
    EXPECT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(*same, *first);

    // Stamp 9 marks another program under pid 2, so it is read again and becomes graphics; the
    // main process takes no entry, leaving one cached kind.
    const auto reused = AppParts::of(
        {1, 2}, table({stamped(record(1, kMain, 5, 0), 7), stamped(record(2, kHelper, 3, 0), 9)}));
    EXPECT_EQ(runner.calls().size(), 2u);
    ASSERT_TRUE(reused);
    EXPECT_EQ(*reused, (std::vector<AppPart>{{"app", 5, 0, 1}, {"graphics", 3, 0, 1}}));
    EXPECT_EQ(AppParts::cachedKinds(), 1u);
}

TEST_F(PartsFixture, ProcessesSharingTheAppsExecutableAreHelpers) {
    const QString chrome = "/opt/google/chrome/chrome";
    lines = {{1, chrome},
             {2, chrome + " --type=renderer"},
             {3, chrome + " --type=gpu-process"},
             {4, chrome + " --type=zygote"}};
    // Every process whose path is the app's own executable is read, even pid 1, which has no
    // --type argument and stays app. The crashpad program has another path, is not read, and joins
    // app, giving it n=2.
    const auto parts = AppParts::of(
        {1, 2, 3, 4, 5},
        table({record(1, chrome, 5, 0.3), record(2, chrome, 20, 0.5), record(3, chrome, 8, 0.2),
               record(4, chrome, 1, 0.1), record(5, "/opt/google/chrome/chrome_crashpad", 0, 0)}));
    ASSERT_TRUE(parts);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].args.last(), "1,2,3,4");
    EXPECT_EQ(*parts, (std::vector<AppPart>{{"pages", 20, 0.5, 1},
                                            {"graphics", 8, 0.2, 1},
                                            {"app", 5, 0.3, 2},
                                            {"helpers", 1, 0.1, 1}}));
}

TEST_F(PartsFixture, WhenPsFailsHelpersAreClassifiedByTheirFiles) {
    psFails = true;
    // With ps failing, the renderer app's path gives pages and the generic helper's path gives
    // helpers, and nothing from the failed run is cached.
    const auto parts = AppParts::of(
        {1, 2, 3},
        table({record(1, kMain, 3, 0), record(2, kRenderer, 2, 0), record(3, kHelper, 1, 0)}));
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts,
              (std::vector<AppPart>{{"app", 3, 0, 1}, {"pages", 2, 0, 1}, {"helpers", 1, 0, 1}}));
    EXPECT_EQ(AppParts::cachedKinds(), 0u);
}

TEST_F(PartsFixture, TheCacheIsCutBackPast2000ToTheCurrentRecords) {
    std::vector<int32_t> pids;
    std::vector<ProcRecord> records;
    // Exactly 2000 helpers fill the cache to the limit; pid 3000 is the main app and takes no
    // entry.
    for (int32_t pid = 1; pid <= 2000; ++pid) {
        pids.push_back(pid);
        records.push_back(record(pid, kHelper, 0, 0));
        lines[pid] = "--type=utility";
    }
    records.push_back(record(3000, kMain, 1, 0));
    pids.push_back(3000);
    AppParts::of(pids, table(records));
    EXPECT_EQ(AppParts::cachedKinds(), 2000u);

    // One more helper passes the limit: only the pids of this call stay.
    lines[5000] = "--type=renderer";
    AppParts::of({3000, 5000, 1, 2},
                 table({record(3000, kMain, 1, 0), record(5000, kRenderer, 1, 0),
                        record(1, kHelper, 0, 0), record(2, kHelper, 0, 0)}));
    // Of this call's pids only 5000, 1 and 2 are helpers, so three entries remain after the
    // cut-back.
    EXPECT_EQ(AppParts::cachedKinds(), 3u);
}

TEST(AppPart, Line) {
    using V = std::vector<AppPart>;
    struct Case {
        V parts;
        std::optional<QString> line;
    };
    // Parts with 0 % are left out and at most three are shown, joined by a middle dot. A lone app
    // part gives nothing while a lone pages part still gives a line. An unknown kind such as
    // renderers prints as helpers.
    const Case cases[] = {
        {{{"app", 12, 1, 1}, {"pages", 3, 1, 2}, {"graphics", 0, 1, 1}}, "app 12% · pages 3%"},
        {{{"app", 12, 1, 1}}, std::nullopt},
        {{{"app", 12, 1, 1}, {"pages", 0, 1, 1}}, std::nullopt},
        {{{"pages", 5, 1, 1}}, "pages 5%"},
        {{{"pages", 5, 0, 1}, {"app", 4, 0, 1}, {"audio", 3, 0, 1}, {"network", 2, 0, 1}},
         "pages 5% · app 4% · audio 3%"},
        {{{"renderers", 7, 0, 1}}, "helpers 7%"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppPart::line(c.parts), c.line);
}

TEST(AppPart, Meaning) {
    EXPECT_EQ(AppPart::meaning("pages"), "web pages and tabs (renderer processes)");
    EXPECT_EQ(AppPart::meaning("graphics"), "graphics and video (the GPU process)");
    EXPECT_EQ(AppPart::meaning("extensions"), "browser extensions");
    EXPECT_EQ(AppPart::meaning("network"), "networking (downloads, uploads, connections)");
    EXPECT_EQ(AppPart::meaning("audio"), "audio playback");
    EXPECT_EQ(AppPart::meaning("app"), "the app's main process (its windows and UI)");
    EXPECT_EQ(AppPart::meaning("helpers"), "other helper processes");
    // Any kind without text of its own falls back to the helpers meaning.
    EXPECT_EQ(AppPart::meaning("anything"), "other helper processes");
}

TEST(AppParts, SelfTestPasses) {
    // The self test reports one PASS line with its count of checks on standard output, which is
    // captured so the exact text can be compared.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(AppParts::selfTest());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PASS app parts (7)\n");
}
