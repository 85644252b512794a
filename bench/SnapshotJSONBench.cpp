// What the snapshot's field-list JSON form costs against plain QJsonDocument work on the same
// data. A full snapshot (three 120-reading histories, 16 worktrees with progress and details,
// 30 dev servers, runners, apps, usage) is built once; then, in one run:
//   encode: record -> JSON text, against serialising the same prebuilt QJsonObject;
//   decode: JSON text -> record with every strict check, against parsing it to a QJsonObject.
// The program checks that the round trip gives back the same record and prints both ratios.

#include "record/MachineStatus.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Gives 120 readings that cycle through nine values, base + k·step for k = 0..8, each rounded to
// one decimal; history(20.1, 0.3) gives 20.1, 20.4, … 22.5 and starts over at the tenth reading.
std::vector<double> history(double base, double step) {
    std::vector<double> out;
    for (int i = 0; i < 120; ++i)
        out.push_back(std::round((base + (i % 9) * step) * 10) / 10);
    return out;
}

// Sets optional parts and fills repeated entries (six memory rows, eight apps, 20 CPU samples, 12
// usage items, 16 worktrees, 30 servers, six runners), so encode and decode have a large, varied
// record to walk.
MachineStatus fullSnapshot() {
    MachineStatus s;
    s.host = "Studio";
    s.machineID = "3fa9c01e";
    s.state = "awake";
    s.holding = true;
    s.watchEnabled = true;
    s.agents = {"Claude Code", "Codex"};
    s.agentMinutes = 42;
    s.ram = {21.4, 32, 2, {}};
    // Designated initializers must follow the member order of the element type; the six rows
    // differ only in name.
    for (int i = 0; i < 6; ++i)
        s.ram.top.push_back({.name = QStringLiteral("proc %1").arg(i),
                             .gb = 1.5,
                             .icon = "com.x",
                             .origin = "user",
                             .dir = "~/src/shop",
                             .place = "shop · main"});
    s.battery = MachineStatus::Battery{87, false, false, 214};
    s.temp = 71.5;
    s.ramHistory = history(20.1, 0.3);
    s.tempHistory = history(64.0, 1.1);
    s.cpu = 37;
    s.cpuHistory = history(12, 9);
    s.diskFree = 118.7;
    s.diskTotal = 994;
    s.uptimeMinutes = 5321;
    s.ts = "2024-05-01T12:00:00Z";
    s.build = MachineStatus::contentBuild;
    s.appVersion = "1.4.2";
    s.bundleBuild = 12;
    s.network = "Studio 5G";
    // The optional list is set to an empty vector first so the loop below can append through ->;
    // usage and the kit's servers follow the same pattern.
    s.apps = std::vector<AppInfo>{};
    for (int i = 0; i < 8; ++i)
        s.apps->push_back(
            {.title = QStringLiteral("App %1").arg(i),
             .cpu = 40 + i,
             .gb = 1.1,
             .procs = 12,
             .lead = "Helper",
             .icon = "com.app",
             .origin = "user",
             .proc = "App",
             .parts = std::vector<AppPart>{{"pages", 30, 0.8, 9}, {"app", 10, 0.3, 3}}});
    s.why = std::map<QString, QString>{{"load", "Safari keeps 1.4 cores busy."},
                                       {"memory", "Memory is tight."}};
    s.load = "busy";
    s.swapUsed = 2.5;
    s.thermal = 1;
    s.fan = FanInfo{2400, 0.35};
    s.cause = CauseInfo{.name = "Safari", .cores = 1.4, .reasons = {"busy", "heat"}};
    s.hw = HardwareDesc{"MacBook Pro", "M3 Pro", "Mac15,6", "32 GB", 12, "macOS 14.5"};
    // Twenty identical samples, each with five names, five whole numbers and five fractional
    // values.
    s.cpuTop = std::vector<TopSample>(20, TopSample{{"a", "b", "c", "d", "e"},
                                                    {50, 40, 30, 20, 10},
                                                    std::vector<double>{4.1, 3.2, 2.3, 1.4, 0.5}});
    s.usage = UsageDay{{}, 24, 19.48, 6.07};
    for (int i = 0; i < 12; ++i)
        s.usage->items.push_back({QStringLiteral("w%1").arg(i), 1.25, 0.5, 30, "com.app"});
    s.cloud = "syncing";

    // The kit is filled locally and assigned into the record at the end.
    AgentKit kit;
    for (int i = 0; i < 16; ++i) {
        // Even-numbered worktrees are marked as agent ones, so both values of that flag appear.
        WorkloadInfo w{.title = QStringLiteral("worktree-%1").arg(i),
                       .kind = "worktree",
                       .cpu = 87,
                       .gb = 1.9,
                       .procs = 7,
                       .lead = "claude",
                       .agent = i % 2 == 0};
        w.quietMin = 3;
        w.activeMin = 1;
        w.progress = WorkProgress{.goal = "Rework the cart",
                                  .state = "in_progress",
                                  .done = 2,
                                  .total = 5,
                                  .pr = "#311",
                                  .next = "Wire the totals",
                                  .steps = std::vector<WorkStep>(5, WorkStep{"step", true}),
                                  .updatedMin = 4};
        w.branch = "feat/cart";
        w.project = "shop";
        w.status = "ok";
        w.groups = std::vector<ProcGroup>(4, ProcGroup{"Vite", 3, 27, 1.3});
        w.servers = std::vector<ServerInfo>(2, ServerInfo{"Vite", 5173});
        kit.worktrees.push_back(w);
    }
    kit.repos = std::vector<RepoInfo>(4, RepoInfo{"shop", "main", 2, 0, 5, 17});
    kit.canReap = true;
    kit.servers = std::vector<DevServerInfo>{};
    // Ports and pid grow with i, so the 30 servers are not all alike.
    for (int i = 0; i < 30; ++i)
        kit.servers->push_back({.kind = "Vite",
                                .ports = {5173 + i, 24678},
                                .dir = "~/src/shop/web",
                                .gb = 1.3,
                                .cpu = 9,
                                .project = "shop",
                                .checkout = "main",
                                .branch = "main",
                                .upMin = 95,
                                .exposed = false,
                                .https = "https://studio.tail1234.ts.net:5173",
                                .pid = 4242 + i,
                                .gbWas = 0.4,
                                .gbWasMin = 65});
    kit.addr = std::map<QString, QString>{{"lan", "192.168.1.20"}, {"ts", "100.101.102.103"}};
    kit.checkoutDirty = std::vector<CheckoutDirty>(6, CheckoutDirty{"shop", "cart", 4});
    kit.ready = true;
    // One job serves as both the current and the last job of all six runners.
    RunnerJob job{.name = "build",
                  .workflow = "CI",
                  .branch = "feat/cart",
                  .pr = 311,
                  .run = 8123,
                  .event = "pull_request",
                  .startedMin = 6};
    kit.runners = std::vector<RunnerInfo>(6, RunnerInfo{.name = "Actions runner · studio",
                                                        .dir = "~/actions-runner",
                                                        .busy = true,
                                                        .gb = 0.5,
                                                        .kind = "GitHub",
                                                        .detail = "acme/shop",
                                                        .cpu = 35,
                                                        .pid = 777,
                                                        .job = job,
                                                        .lastJob = job});
    s.agentkit = kit;
    s.browserTabs = std::vector<BrowserTabs>(
        2, BrowserTabs{"Safari", 23, 2, std::vector<TabDomain>(8, TabDomain{"github.com", 9})});
    return s;
}

// Each of these three builds its value once, on first call, from the same snapshot, so every
// benchmark works on identical data; main calls text() first, which builds the snapshot before any
// timing.
const MachineStatus& snapshot() {
    static const MachineStatus s = fullSnapshot();
    return s;
}
const QJsonObject& prebuilt() {
    // The QJsonObject the record itself produces, so the plain encode serialises exactly the
    // fields the record writes.
    static const QJsonObject o = *snapshot().toJson();
    return o;
}
const QByteArray& text() {
    // The record's own JSON text, read by both decode benchmarks and by the round-trip check.
    static const QByteArray t = *snapshot().encode();
    return t;
}

// Times the whole record-to-text path, while the plain side below starts from an already built
// object and times only serialisation.
void BM_EncodeRecord(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshot().encode());
}

void BM_EncodePlainDocument(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(prebuilt()).toJson(QJsonDocument::Compact));
}

void BM_DecodeRecord(benchmark::State& state) {
    // Decodes the same text every iteration, with the record's checks counted in the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(MachineStatus::decode(text()));
}

void BM_ParsePlainDocument(benchmark::State& state) {
    // Only parsing to a QJsonObject is timed here; no field is checked or copied into a record.
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text()).object());
}

BENCHMARK(BM_EncodeRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodePlainDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParsePlainDocument)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The round trip fails both when decoding gives no record and when the result compares
    // unequal; either way DIFFERENT is printed and the benchmarks still run.
    const auto back = MachineStatus::decode(text());
    std::printf("snapshot: %lld bytes of JSON, round trip %s\n", (long long)text().size(),
                back && *back == snapshot() ? "equal" : "DIFFERENT");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives 0.0 when either time is zero or missing, as for a benchmark excluded by a filter,
    // since operator[] then inserts 0.
    auto ratio = [&](const char* a, const char* b) {
        const double x = reporter.times[a], y = reporter.times[b];
        return x > 0 && y > 0 ? x / y : 0.0;
    };
    // Above 1.00x the record path is slower than the plain document work on the same data.
    std::printf("snapshot encode, records / plain QJsonDocument: %.2fx\n",
                ratio("BM_EncodeRecord", "BM_EncodePlainDocument"));
    std::printf("snapshot decode, records / plain QJsonDocument: %.2fx\n",
                ratio("BM_DecodeRecord", "BM_ParsePlainDocument"));
    benchmark::Shutdown();
    return 0;
}
