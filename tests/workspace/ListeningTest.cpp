/*
 * Tests Listening, which turns lsof field output into the listening TCP ports of each pid and the
 * set of pids reachable beyond loopback. Parsing is checked on fixed text. Scanning is checked
 * through a fake command runner, which records the arguments and can fail to launch. Last, real
 * listener processes are scanned. Each test that scans installs the fake for its own lifetime, so
 * no fake stays installed for the next test.
 */
#include "workspace/Listening.h"
#include "support/ToolRoads.h"

#include "platform/fake/FakeCommandRunner.h"
#include "support/TempHome.h"
#include "support/TestListener.h"

#include <gtest/gtest.h>

namespace {

using Ports = std::map<int32_t, std::vector<int>>;

// Installs a fake command runner for the life of the object.
struct FakeRunner {
    ToolRoads roads;
    platform::FakeCommandRunner fake;
    // The destructor uninstalls the fake, so the global runner never keeps pointing at a fake that
    // has been destroyed.
    FakeRunner() { platform::CommandRunner::install(&fake); }
    ~FakeRunner() { platform::CommandRunner::install(nullptr); }
};

} // namespace

TEST(Listening, ParsesFieldOutput) {
    struct Case {
        const char* name;
        const char* output;
        Ports ports;
        std::set<int32_t> exposed;
    };
    const Case cases[] = {
        {"repeated port once, wildcard exposes",
         "p4242\nf12\nn127.0.0.1:5173\nf13\nn*:5173\n",
         {{4242, {5173}}},
         {4242}},
        {"loopback forms stay private", "p77\nn[::1]:3000\nnlocalhost:3000\n", {{77, {3000}}}, {}},
        {"IPv6 wildcard and LAN address expose",
         "p5\nn[::]:8080\np6\nn192.168.1.20:9000\n",
         {{5, {8080}}, {6, {9000}}},
         {5, 6}},
        {"ports keep the order first seen",
         "p8\nn*:9000\nn127.0.0.1:80\nn*:9000\n",
         {{8, {9000, 80}}},
         {8}},
        {"name before any pid is ignored", "n*:8080\n", {}, {}},
        {"name after an unparsable pid is ignored", "p12x\nn*:8080\np\nn*:8081\n", {}, {}},
        {"port that is no number gives nothing", "p9\nn127.0.0.1:http\nn*:\nnnocolon\n", {}, {}},
        {"pid changes with each p line", "p1\nn*:1\np2\nn127.0.0.1:2\n", {{1, {1}}, {2, {2}}}, {1}},
        {"empty lines and CRs of others are skipped", "\n\np3\n\nn127.0.0.1:3\n", {{3, {3}}}, {}},
        {"garbage", "\x01\x02zz\n:::\np-1\nn*:5\n", {}, {}},
    };
    for (const Case& c : cases) {
        const Listening::Result r = Listening::parse(QString::fromUtf8(c.output));
        EXPECT_EQ(r.ports, c.ports) << c.name;
        EXPECT_EQ(r.exposed, c.exposed) << c.name;
    }
}

TEST(Listening, ArgumentsAndEmptyPidList) {
    FakeRunner runner;
    // An empty pid list returns at once, without running lsof at all.
    EXPECT_EQ(Listening::scan(std::vector<int32_t>{}), Listening::Result{});
    EXPECT_TRUE(runner.fake.calls().empty());

    // Exit status 1 does not discard the output. Pid 34 simply yields nothing, while pid 12 gets
    // port 80.
    runner.fake.answer("/usr/bin/lsof", "p12\nn*:80\n", 1); // a failing status still counts
    const auto r = Listening::scan(std::vector<int32_t>{12, 34});
    EXPECT_EQ(r.ports, (Ports{{12, {80}}}));
    ASSERT_EQ(runner.fake.calls().size(), 1u);
    // With pids, "-a" ANDs the selections and "-p" joins the pids with commas, so {12, 34} becomes
    // "12,34".
    EXPECT_EQ(runner.fake.calls()[0].args,
              (QStringList{"-a", "-iTCP", "-sTCP:LISTEN", "-p", "12,34", "-nP", "-F", "pn"}));

    // No pid list means every process: neither "-a" nor "-p" is passed.
    Listening::scan(std::nullopt);
    EXPECT_EQ(runner.fake.calls().back().args,
              (QStringList{"-iTCP", "-sTCP:LISTEN", "-nP", "-F", "pn"}));
}

TEST(Listening, LsofMissingGivesNothing) {
    // A runner with no answer counts as a failed launch, and both forms of scan then give an empty
    // Result.
    FakeRunner runner; // answers nothing: the program cannot be launched
    EXPECT_EQ(Listening::scan(std::nullopt), Listening::Result{});
    EXPECT_EQ(Listening::scan(std::vector<int32_t>{1}), Listening::Result{});
}

// Two real processes: one listens twice on loopback, the other on the IPv6 wildcard "::". Only the
// wildcard one may count as exposed.
TEST(Listening, RealListenersOnLoopbackAndWildcard) {
    TempHome home;
    TestListener local(home.path(), {"127.0.0.1", "127.0.0.1"});
    TestListener wide(home.path(), {"::"});
    ASSERT_TRUE(local.ready() && wide.ready());

    const auto r = Listening::scan(std::vector<int32_t>{local.pid(), wide.pid()});
    ASSERT_TRUE(r.ports.count(local.pid()));
    EXPECT_EQ(r.ports.at(local.pid()), local.ports());
    EXPECT_EQ(r.ports.at(wide.pid()), wide.ports());
    EXPECT_FALSE(r.exposed.count(local.pid()));
    EXPECT_TRUE(r.exposed.count(wide.pid()));
    // Only the pids that were asked for appear in the result.
    EXPECT_EQ(r.ports.size(), 2u);

    const auto all = Listening::scan(std::nullopt);
    EXPECT_TRUE(all.ports.count(local.pid()) && all.ports.count(wide.pid()));
}
