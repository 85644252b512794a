/*
 * Tests DevServers. kind names a server from its command line, then its executable path, then its
 * process name, and abbreviated shortens folders under the home to "~". gather turns sampled
 * process records and lsof output into server entries. Two tests install FakeCommandRunner to
 * control what lsof and ps print and to record which tools gather launches. The last test starts
 * real listener processes in a sandbox home with git repositories, and checks which ones count as
 * servers, how memory and CPU of workers are summed, and the order of the list. The helpers build
 * records the way the sampler would.
 */
#include "workspace/DevServers.h"
#include "support/ToolRoads.h"

#include "GitSandbox.h"
#include "platform/fake/FakeCommandRunner.h"
#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"
#include "support/TempHome.h"
#include "support/TestListener.h"

#include <gtest/gtest.h>

namespace {

// Footprints are in bytes, and a server's gb is its summed footprint over this value; for example,
// GiB + GiB gives 2.0.
constexpr uint64_t GiB = 1ull << 30;

// The record the sampler would give a live process, with the memory and CPU we choose.
ProcRecord live(int32_t pid, uint64_t footprint, double cpu) {
    auto& table = platform::ProcessTable::current();
    ProcRecord r;
    r.pid = pid;
    // The parent comes from the live process table, with 0 when it can't be read.
    r.ppid = ProcInfo::parent(pid).value_or(0);
    r.name = QStringLiteral("listener");
    r.path = table.executablePath(pid).value_or(QString());
    r.cwd = table.workingFolder(pid);
    r.footprint = footprint;
    r.cpu = cpu;
    return r;
}

// A worker has no path or working folder of its own. It shows up only through ppid, as part of its
// parent's memory and CPU.
ProcRecord worker(int32_t pid, int32_t ppid, uint64_t footprint, double cpu) {
    ProcRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.name = QStringLiteral("worker");
    r.footprint = footprint;
    r.cpu = cpu;
    return r;
}

// Returns nullptr when the pid is not among the servers, which is how the tests check exclusion.
const DevServer* find(const std::vector<DevServer>& list, int32_t pid) {
    for (const DevServer& s : list)
        if (s.pid == pid) return &s;
    return nullptr;
}

} // namespace

// An empty command counts as no command. Without a path, the name's first word is lowercased
// ("Some Name" gives "some"), and with nothing at all the kind is empty.
TEST(DevServers, KindFromCommandThenPathThenName) {
    ProcRecord r;
    r.name = "Some Name";
    r.path = "/x/node_modules/.bin/vite";
    EXPECT_EQ(DevServers::kind(QString("node /x/node_modules/.bin/vite"), r), "Vite");
    EXPECT_EQ(DevServers::kind(QString(""), r), "Vite");
    EXPECT_EQ(DevServers::kind(std::nullopt, r), "Vite");
    r.path.clear();
    EXPECT_EQ(DevServers::kind(std::nullopt, r), "some");
    r.name.clear();
    EXPECT_EQ(DevServers::kind(std::nullopt, r), "");
}

// The home prefix is only replaced at a folder boundary, so "/home/meet" is not under "/home/me".
TEST(DevServers, AbbreviatedFolders) {
    EXPECT_EQ(DevServers::abbreviated("/home/me", "/home/me"), "~");
    EXPECT_EQ(DevServers::abbreviated("/home/me/code/x", "/home/me"), "~/code/x");
    EXPECT_EQ(DevServers::abbreviated("/home/meet/x", "/home/me"), "/home/meet/x");
    EXPECT_EQ(DevServers::abbreviated("/srv/x", "/home/me"), "/srv/x");
}

// The fake runner answers nothing, so lsof reports no listening process. With no candidates,
// gather returns empty without running ps, and exactly one call is recorded.
TEST(DevServers, NothingWithoutLsof) {
    TempHome home;
    ToolRoads roads;
    platform::FakeCommandRunner fake; // nothing can be launched
    platform::CommandRunner::install(&fake);
    ProcRecord r = worker(5, 1, GiB, 0);
    r.cwd = home.path();
    EXPECT_TRUE(DevServers::gather({{5, r}}).empty());
    ASSERT_EQ(fake.calls().size(), 1u); // lsof only: no candidates, so no ps
    EXPECT_EQ(fake.calls()[0].path, "/usr/bin/lsof");
    // Uninstalling lets later tests launch real commands.
    platform::CommandRunner::install(nullptr);
}

TEST(DevServers, WithoutPsKindsComeFromRecords) {
    TempHome home;
    ToolRoads roads;
    platform::FakeCommandRunner fake;
    fake.answer("/usr/bin/lsof",
                "p4100005\nf3\nn127.0.0.1:5173\np4100006\nn*:8080\np4100007\nnbroken\n");
    platform::CommandRunner::install(&fake);
    ProcRecord vite = worker(4100005, 1, GiB, 3);
    vite.cwd = home.file("code/web");
    vite.path = "/x/node_modules/.bin/vite";
    ProcRecord named = worker(4100006, 1, 0, 0);
    named.cwd = home.file("code/api");
    const auto servers = DevServers::gather(
        {{4100005, vite}, {4100006, named}, {4100007, worker(4100007, 1, 0, 0)}});
    platform::CommandRunner::install(nullptr);
    // 4100007 is dropped because its only socket line has no port.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].kind, "Vite"); // from the executable path
    EXPECT_EQ(servers[0].ports, std::vector<int>{5173});
    EXPECT_FALSE(servers[0].exposed);
    EXPECT_EQ(servers[0].dir, "~/code/web");
    EXPECT_FALSE(servers[0].startedAt);   // no such process
    EXPECT_EQ(servers[1].kind, "worker"); // from the process name
    EXPECT_TRUE(servers[1].exposed);
}

TEST(DevServers, RealServersInProjects) {
    GitSandbox sandbox;
    TempHome home;
    // Making the sandbox the home means "~" and the rule about folders below the home both refer
    // to sandbox paths.
    home.env().setHome(sandbox.path()); // repositories and servers live in this home

    const QString shop = sandbox.init("code/shop");
    GitSandbox::write(shop + "/web/index.js", "x");
    GitSandbox::commitAll(shop, "first");
    GitSandbox::git(shop, {"worktree", "add", "-q", "-b", "fix", sandbox.at("code/shop-fix")});
    const QString api = sandbox.init("code/api");
    // A package with both expo and expo-dev-client, plus an app.json slug, gives mobile the scheme
    // "exp+mobile-app". Scratch has the same files, but its listener is not an Expo server.
    const QByteArray devClient = R"({"dependencies":{"expo":"1","expo-dev-client":"1"}})";
    GitSandbox::write(sandbox.at("code/mobile/package.json"), devClient);
    GitSandbox::write(sandbox.at("code/mobile/app.json"), R"({"expo":{"slug":"mobile-app"}})");
    GitSandbox::write(sandbox.at("scratch/package.json"), devClient);
    GitSandbox::write(sandbox.at("scratch/app.json"), R"({"expo":{"slug":"scratch"}})");
    QDir().mkpath(sandbox.at("Library/dev"));
    QDir().mkpath(sandbox.at(".cache/tool"));
    QDir().mkpath(sandbox.at(".vscode-server/data"));
    QTemporaryDir outside;

    // The web listener also binds "::", which makes it exposed, and it starts a child server whose
    // ports are reported on their own.
    TestListener web(shop + "/web", {"127.0.0.1", "::"}, {"127.0.0.1"});
    TestListener fix(sandbox.at("code/shop-fix"));
    TestListener apiServer(api);
    TestListener expo(sandbox.at("code/mobile"), {"127.0.0.1"}, {}, false, "expo/bin/cli");
    TestListener loose(sandbox.at("scratch"));
    TestListener inHome(sandbox.path());
    TestListener library(sandbox.at("Library/dev"));
    TestListener cache(sandbox.at(".cache/tool"));
    TestListener editor(sandbox.at(".vscode-server/data"));
    TestListener elsewhere(outside.path());
    TestListener bundled(shop);
    // Every listener must have bound its ports before lsof runs.
    for (const TestListener* l : {&web, &fix, &apiServer, &expo, &loose, &inHome, &library, &cache,
                                  &editor, &elsewhere, &bundled})
        ASSERT_TRUE(l->ready());

    std::map<int32_t, ProcRecord> records;
    // web is left out here because its own record, with different CPU, is set below.
    for (const TestListener* l : {&fix, &apiServer, &expo, &loose, &inHome, &library, &cache,
                                  &editor, &elsewhere, &bundled})
        records[l->pid()] = live(l->pid(), GiB, 1);
    // The bundled process works in the shop repository, but its executable lies inside an
    // application bundle, which keeps it out of the list.
    records[bundled.pid()].path = "/Users/o/Applications/Thing.app/Contents/MacOS/thing";
    // The web server, a worker of its own, and a child server with a worker of its own.
    records[web.pid()] = live(web.pid(), GiB, 10);
    records[4100001] = worker(4100001, web.pid(), GiB, 5);
    records[web.childPid()] = live(web.childPid(), 2 * GiB, 50);
    records[4100002] = worker(4100002, web.childPid(), GiB, 1);

    const std::vector<DevServer> servers = DevServers::gather(records);
    EXPECT_FALSE(find(servers, library.pid()));
    // Installed programs' own folders in the home are not the person's projects.
    EXPECT_FALSE(find(servers, cache.pid()));
    EXPECT_FALSE(find(servers, editor.pid()));
    EXPECT_FALSE(find(servers, elsewhere.pid()));
    EXPECT_FALSE(find(servers, bundled.pid()));
    // Only folders below the home folder count, not the home folder itself.
    EXPECT_FALSE(find(servers, inHome.pid()));

    const DevServer* w = find(servers, web.pid());
    ASSERT_TRUE(w);
    std::vector<int> ports = web.ports();
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(w->ports, ports);
    EXPECT_TRUE(w->exposed);
    EXPECT_EQ(w->kind, "tolvenor-test-listener");
    EXPECT_EQ(w->project, "shop");
    EXPECT_EQ(w->checkout, "main");
    EXPECT_EQ(w->branch, "main");
    EXPECT_EQ(w->subdir, "web");
    EXPECT_EQ(w->root, shop);
    EXPECT_EQ(w->dir, "~/code/shop/web");
    ASSERT_TRUE(w->startedAt);
    EXPECT_EQ(w->startedAt, ProcInfo::startTime(web.pid()));
    EXPECT_DOUBLE_EQ(w->gb, 2.0); // itself and its worker; the child server counts on its own
    // Sums come from each server and its own workers: web is 10 + 5 = 15, and the child is 50 + 1
    // = 51 with gb 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(w->cpu, 15);
    EXPECT_FALSE(w->devClient);
    // A single gather sets none of these.
    EXPECT_FALSE(w->gbWas || w->gbWasMin || w->busyMin || w->paused);

    const DevServer* child = find(servers, web.childPid());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->ports, web.childPorts());
    EXPECT_FALSE(child->exposed);
    EXPECT_DOUBLE_EQ(child->gb, 3.0);
    EXPECT_DOUBLE_EQ(child->cpu, 51);

    const DevServer* f = find(servers, fix.pid());
    const DevServer* e = find(servers, expo.pid());
    const DevServer* l = find(servers, loose.pid());
    ASSERT_TRUE(f && e && l);
    EXPECT_EQ(f->checkout, "shop-fix");
    EXPECT_EQ(f->branch, "fix");
    EXPECT_EQ(e->kind, "Expo");
    EXPECT_EQ(e->devClient, "exp+mobile-app");
    EXPECT_FALSE(l->devClient); // not an Expo server

    // api, then shop's main checkout by first port, then its worktree, then no project.
    std::vector<int32_t> order;
    for (const DevServer& s : servers)
        order.push_back(s.pid);
    // The six servers are api, web, web's child, fix, expo and loose.
    ASSERT_EQ(order.size(), 6u);
    // The system picks the ports, so the order of web and its child depends on which first port is
    // lower.
    const bool webFirst = w->ports.front() < child->ports.front();
    const std::vector<int32_t> head{apiServer.pid(), webFirst ? web.pid() : web.childPid(),
                                    webFirst ? web.childPid() : web.pid(), fix.pid()};
    // The first four positions are fixed. The two servers without a project may come in either
    // order.
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 4), head);
    const std::set<int32_t> tail(order.begin() + 4, order.end());
    EXPECT_EQ(tail, (std::set<int32_t>{expo.pid(), loose.pid()}));
}
