/*
 * Tests how WorktreeProcesses names processes and gathers per-worktree details. It covers cutting
 * the executable out of a command line, classifying command lines into tool labels, browser names
 * from paths, and `gather`, which turns pid lists and ProcRecords into labelled groups and
 * listening servers. `FakeTools` installs a fake command runner that answers ps and lsof with
 * fixed text and records each launch. It must be constructed before `gather` is called and
 * outlives it, because its destructor uninstalls the runner. One test runs the real tools against
 * a live listener, and one runs the built-in `selfTest`.
 */
#include "workspace/WorktreeProcesses.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"
#include "support/CutLineTable.h"
#include "support/TempHome.h"
#include "support/TestListener.h"
#include "workspace/BackgroundServices.h"
#include "workspace/Browsers.h"

#include <gtest/gtest.h>

namespace {

// Footprints are in bytes and gather reports memory in GiB, so 1 * GiB gives gb 1 and GiB/2 +
// GiB/4 gives 0.75.
constexpr uint64_t GiB = 1ull << 30;

// Only these four fields are set; every other ProcRecord field keeps its default.
ProcRecord rec(int32_t pid, const QString& name, double cpu, uint64_t footprint) {
    ProcRecord r;
    r.pid = pid;
    r.name = name;
    r.cpu = cpu;
    r.footprint = footprint;
    return r;
}

// ps and lsof answered from fixed texts; every call recorded.
struct FakeTools {
    platform::FakeCommandRunner fake;
    ToolRoads roads;
    // Installing the fake makes every command launch go through it, so the answers must be
    // registered before gather runs.
    FakeTools(const QByteArray& ps, const QByteArray& lsof) {
        fake.answer("/bin/ps", ps);
        fake.answer("/usr/bin/lsof", lsof);
        platform::CommandRunner::install(&fake);
    }
    FakeTools() { platform::CommandRunner::install(&fake); } // nothing can be launched
    // Installs null so no later test reaches this fake once it is destroyed.
    ~FakeTools() { platform::CommandRunner::install(nullptr); }
    // Counts recorded launches of one program; each comparison adds 0 or 1.
    int callsTo(const QString& path) const {
        int n = 0;
        for (const auto& c : fake.calls())
            n += c.path == path;
        return n;
    }
};

} // namespace

// gtest uses these overloads to print failing groups and servers readably instead of as raw bytes.
void PrintTo(const WorktreeDetail::Group& g, std::ostream* os) {
    *os << g.label.toStdString() << " x" << g.count << " cpu " << g.cpu << " gb " << g.gb;
}
void PrintTo(const WorktreeDetail::Server& s, std::ostream* os) {
    *os << s.label.toStdString() << " :" << s.port << " gb " << s.gb;
}

// The first word after leading blanks is kept. A path through a .app bundle's Contents/MacOS,
// matched without regard to case, keeps the spaces up to that folder and is cut at the next space.
// Input that is empty or all blank comes back unchanged.
TEST(WorktreeProcesses, ExecutableOfACommandLine) {
    using WorktreeProcesses::executable;
    EXPECT_EQ(executable("  node  server.js"), "node");
    EXPECT_EQ(executable("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome --x"),
              "/Applications/Google Chrome.app/Contents/MacOS/Google");
    EXPECT_EQ(executable("/x/Foo.APP/contents/MACOS/foo-bin --flag"),
              "/x/Foo.APP/contents/MACOS/foo-bin");
    EXPECT_EQ(executable("   "), "   ");
    EXPECT_EQ(executable(""), "");
}

// An overlong executable name is lowercased and cut to 24 characters. A version suffix is dropped
// only where the bare name is known: python3.11 gives python, while python3 stays python3.
TEST(WorktreeProcesses, ClassifyBeyondTheSelfTest) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome --type=renderer", "google"},
        {"/opt/SomeVeryLongExecutableNameThatGoesOn --x", "someverylongexecutablena"},
        {"node --inspect=9229 /opt/homebrew/bin/codex exec", "Codex"},
        {"node run /opt/homebrew/bin/codex", "Node"}, // only the first non-option word counts
        {"/usr/bin/python3 -m http.server", "python3"},
        {"/usr/bin/python app.py", "python"},
        {"/usr/bin/python3.11 -m http.server", "python"}, // a versioned interpreter
        {"node18 server.js", "Node"},
        {"pnpm dev", "pnpm"},
        {"npx something", "npm"},
        {"/bin/zsh -l", "zsh"}, // a shell is no answer by executable
        {"/usr/bin/java -jar x.jar", "java"},
        {"/usr/local/bin/claude --resume", "Claude"},
        {"deno run main.ts", "deno"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WorktreeProcesses::classify(in), out) << in;
}

// The kept text ends in an ellipsis, so classify looks up pid 60's whole line and finds vite past
// the cut.
TEST(WorktreeProcesses, AToolPastTheCutOfALongCommandLineNamesIt) {
    CutLineTable lines;
    const QString kept = QStringLiteral("node --require=/opt/a.js \u2026");
    lines.put(60, "/usr/bin/node", kept,
              "node --require=/opt/a.js /srv/web/node_modules/.bin/vite --port 5173");
    ASSERT_TRUE(lines.pass());
    EXPECT_EQ(WorktreeProcesses::classify(60, kept), "Vite");
    // The second call is served without another whole read, as the count below shows.
    EXPECT_EQ(WorktreeProcesses::classify(60, kept), "Vite");
    EXPECT_EQ(lines.table.wholeReads(), 1);
    // A text the pass does not hold as the pid's cut line is named as it stands.
    EXPECT_EQ(WorktreeProcesses::classify(61, kept), "Node");
    // Pid 60's text differs from its cut line, so the whole line is not consulted.
    EXPECT_EQ(WorktreeProcesses::classify(60, "node --require=/opt/a.js x.js"), "Node");
}

// Playwright's ffmpeg and a non-browser chromium-tools path give no name, while Nightly's bundle
// maps to Firefox.
TEST(WorktreeProcesses, BrowserNames) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"/Users/me/Library/Caches/ms-playwright/chromium-1140/chrome-mac/Chromium.app/Contents/"
         "MacOS/Chromium",
         "Chromium"},
        {"/Users/me/Library/Caches/ms-playwright/ffmpeg-1010/ffmpeg-mac", std::nullopt},
        {"/home/me/.cache/ms-playwright/firefox-1466/firefox/firefox", "Firefox"},
        {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "Chrome"},
        {"/Applications/Google Chrome for Testing.app/Contents/MacOS/Google Chrome for Testing",
         "Chrome for Testing"},
        {"/Applications/Chromium.app/Contents/MacOS/Chromium", "Chromium"},
        {"/Applications/Microsoft Edge.app/Contents/MacOS/Microsoft Edge", "Edge"},
        {"/Applications/Firefox Nightly.app/Contents/MacOS/firefox", "Firefox"},
        {"/Applications/Nightly.app/Contents/MacOS/nightly-bin", "Firefox"},
        {"/opt/google/chrome/chrome", "Chrome"},
        {"/usr/lib/chromium/chromium", "Chromium"},
        {"/snap/chromium/2890/usr/lib/chromium-browser/chrome", "Chromium"},
        {"/usr/lib/firefox-esr/firefox-esr", "Firefox"},
        {"/home/me/.cache/ms-playwright/ffmpeg-1010/ffmpeg-linux", std::nullopt},
        {"/usr/lib/chromium-tools/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(Browsers::name(path), name) << path;
}

TEST(WorktreeProcesses, GatherGroupsAndServers) {
    // ps lines are a pid and its command line. lsof lines are p<pid> followed by n<address:port>
    // for each listening socket.
    FakeTools tools("  10 node /x/node_modules/.bin/vite --port 5173\n"
                    "  11 node /x/node_modules/vitest/dist/workers/forks.js\n"
                    "  12 node /x/node_modules/vitest/dist/workers/forks.js\n"
                    "  13 node server.js\n"
                    "  20 next-server (v16)\n",
                    "p10\nn127.0.0.1:5173\nn*:10000\np13\nn*:5173\np20\nn*:3000\n");
    const std::map<int32_t, ProcRecord> records{
        {10, rec(10, "node", 5, 1 * GiB)},  {11, rec(11, "node", 40, GiB / 2)},
        {12, rec(12, "node", 30, GiB / 4)}, {13, rec(13, "node", 0, 2 * GiB)},
        {14, rec(14, "my tool", 1, 0)},     {20, rec(20, "next", 2, GiB)},
    };
    // 14 is not listed by ps: its record's name stands in; 99 has neither.
    const auto details = WorktreeProcesses::gather(
        {{"wt:a", {10, 11, 12, 13, 14, 99}}, {"wt:b", {20}}, {"wt:empty", {}}}, records);
    // One ps and one lsof run serve all worktrees together.
    EXPECT_EQ(tools.callsTo("/bin/ps"), 1);
    EXPECT_EQ(tools.callsTo("/usr/bin/lsof"), 1);
    ASSERT_EQ(details.size(), 3u);
    // A worktree with no pids still gets an entry, holding an empty detail.
    EXPECT_EQ(details.at("wt:empty"), WorktreeDetail{});

    const WorktreeDetail& a = details.at("wt:a");
    using G = WorktreeDetail::Group;
    // Groups sort by CPU, highest first. Tests joins pids 11 and 12: cpu 40+30=70, gb
    // 0.5+0.25=0.75.
    ASSERT_EQ(a.groups.size(), 5u);
    EXPECT_EQ(a.groups[0], (G{"Tests", 2, 70, 0.75}));
    EXPECT_EQ(a.groups[1], (G{"Vite", 1, 5, 1}));
    // Pid 14 is classified from its record name "my tool", so the label is its first word.
    EXPECT_EQ(a.groups[2], (G{"my", 1, 1, 0}));
    // Equal CPU: more memory first. 99 has neither a command line nor a record.
    EXPECT_EQ(a.groups[3], (G{"Node", 1, 0, 2}));
    // Pid 99 is still counted, under an empty label with zero cpu and memory.
    EXPECT_EQ(a.groups[4], (G{"", 1, 0, 0}));

    using S = WorktreeDetail::Server;
    // Ordered as text; 5173 is listed under both tools, each with the first listener's memory.
    EXPECT_EQ(a.servers,
              (std::vector<S>{{"Vite", 10000, 1}, {"Node", 5173, 1}, {"Vite", 5173, 1}}));
    // next-server is labelled Next.js, and its gb comes from pid 20's record.
    EXPECT_EQ(details.at("wt:b").servers, (std::vector<S>{{"Next.js", 3000, 1}}));
}

TEST(WorktreeProcesses, GatherWithoutPidsRunsNothing) {
    FakeTools tools;
    // When no worktree has a pid, the result is empty rather than one empty entry per worktree.
    EXPECT_TRUE(WorktreeProcesses::gather({{"wt:a", {}}, {"wt:b", {}}}, {}).empty());
    EXPECT_TRUE(WorktreeProcesses::gather({}, {}).empty());
    // Nothing is launched when no worktree has a pid.
    EXPECT_TRUE(tools.fake.calls().empty());
}

TEST(WorktreeProcesses, GatherWithoutPsOrLsofFallsBackToNames) {
    // Launches fail, so the label, CPU and memory come from the record alone and no ports are
    // found.
    FakeTools tools; // neither program can be launched
    const auto details =
        WorktreeProcesses::gather({{"wt:a", {7}}}, {{7, rec(7, "esbuild", 3, GiB)}});
    ASSERT_EQ(details.at("wt:a").groups.size(), 1u);
    EXPECT_EQ(details.at("wt:a").groups[0], (WorktreeDetail::Group{"esbuild", 1, 3, 1}));
    EXPECT_TRUE(details.at("wt:a").servers.empty());
}

// No FakeTools here, so gather runs the system's own ps and lsof against a live child process.
TEST(WorktreeProcesses, GatherARealListener) {
    TempHome home;
    QDir().mkpath(home.file("code/shop"));
    // The listener binds on both an IPv4 and an IPv6 address, so one pid may report several ports.
    TestListener server(home.file("code/shop"), {"127.0.0.1", "::"});
    ASSERT_TRUE(server.ready());
    const auto details = WorktreeProcesses::gather(
        {{"wt:shop", {server.pid()}}}, {{server.pid(), rec(server.pid(), "listener", 0, GiB)}});
    const WorktreeDetail& d = details.at("wt:shop");
    ASSERT_EQ(d.groups.size(), 1u);
    EXPECT_EQ(d.groups[0].label, "tolvenor-test-listener");
    std::vector<int> ports;
    for (const auto& s : d.servers) {
        EXPECT_EQ(s.label, "tolvenor-test-listener");
        EXPECT_EQ(s.gb, 1.0);
        ports.push_back(s.port);
    }
    // Servers come back ordered by port as text, so the expected ports are sorted the same way.
    std::vector<int> expected = server.ports();
    std::sort(expected.begin(), expected.end(),
              [](int x, int y) { return QString::number(x) < QString::number(y); });
    EXPECT_EQ(ports, expected);
}

TEST(WorktreeProcesses, SelfTestPasses) {
    // selfTest reports on stdout; the captured text is printed if it fails.
    testing::internal::CaptureStdout();
    const bool ok = WorktreeProcesses::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("PASS classify: storybook \n"), std::string::npos);
    EXPECT_NE(out.find("PASS catalog: "), std::string::npos);
    EXPECT_NE(out.find("PASS no pids -> no ports\n"), std::string::npos);
}
