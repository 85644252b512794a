// What one status snapshot costs on the main thread, where it is built every few seconds while
// the panel is open and at every push to the phone: `statusPayload()` over fixture sources (12
// memory users with project folders, 24 workloads of which 10 are apps split by folder, 14
// worktrees, a squeezed machine so that the why lines and the memory culprit are worked out)
// with the app-identity caches cold (emptied before every build) and warm, side by side with
// the JSON encoding of the same snapshot alone. The platform is the tests' fakes: processes,
// `ps` and the system's counters are answered from memory, so the cold figure is the
// program's own work (the cost of running `ps` is measured by bench-app-identity).

#include "machine/AppIcons.h"
#include "machine/AppParts.h"
#include "machine/LoadMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/Defaults.h"
#include "status/StatusBuilder.h"
#include "status/StatusRig.h"

#include "BenchSandbox.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

constexpr int kApps = 10;
constexpr int kWorktrees = 14;
constexpr int kMemoryUsers = 12;

struct Fixture {
    StatusRig rig;
    MachineStatus snapshot;

    Fixture() {
        rig.host.setMemoryPressureLevel(4);
        rig.host.setSwapUsage(platform::SwapUsage{8 * StatusRig::GiB, 0, 8 * StatusRig::GiB});
        rig.host.setUsedMemory(14 * StatusRig::GiB);
        rig.sensors.setTemperatures({71.5});
        rig.sensors.setFans({{3200, 1200, 6000}});
        rig.apps.putApp("/usr/bin/term", {"org.example.Term", "Term", true});
        rig.put(100, "/usr/bin/term", std::nullopt, StatusRig::GiB / 2);

        std::vector<Workload> workloads;
        int32_t pid = 1000;
        for (int a = 0; a < kApps; ++a) {
            const QString name = QString("app%1").arg(a);
            const QString folder = rig.home.file("code/" + name);
            rig.home.write("code/" + name + "/package.json",
                           QString(R"({"name": "%1"})").arg(name).toUtf8());
            Workload w;
            w.kind = Workload::Kind::app;
            w.title = "node";
            w.lead = "node";
            w.folder = folder;
            w.cpu = 30 + a;
            w.gb = 0.5 + a / 10.0;
            for (int p = 0; p < 4; ++p) {
                ++pid;
                rig.put(pid, "/usr/bin/node", folder,
                        a < kMemoryUsers ? uint64_t(a + 1) * StatusRig::GiB / 3 : 0,
                        p == 0 ? "node /x/node_modules/.bin/vite" : "node worker.js --type=helper");
                rig.processes[pid].identity.ppid = 100;
                rig.table.put(pid, rig.processes[pid]);
                w.pids.push_back(pid);
            }
            w.processes = int(w.pids.size());
            workloads.push_back(w);
        }
        for (int t = 0; t < kWorktrees; ++t) {
            Workload w;
            w.kind = Workload::Kind::worktree;
            w.title = QString("task-%1-a1b2c3d").arg(t);
            w.lead = "claude";
            w.cpu = 10 + t;
            w.root = rig.home.file("wt/" + w.title);
            QDir().mkpath(*w.root);
            ++pid;
            rig.put(pid, "/usr/bin/python3", *w.root, StatusRig::GiB / 4, "python3 agent.py");
            w.pids = {pid};
            w.processes = 1;
            workloads.push_back(w);
        }
        rig.readMemory();
        rig.readTemperature();
        rig.sampleProcesses([&] {
            for (const auto& [p, process] : rig.processes)
                rig.burn(p, uint64_t(p % 7) * 100'000'000);
        });
        for (int i = 0; i < 120; ++i)
            rig.usage->record(workloads, 15, false);
        rig.process->setWorkloads(workloads);
        snapshot = StatusBuilder(rig.sources()).statusPayload();
    }
};

Fixture* current = nullptr;

Fixture& fixture() {
    if (!current) current = new Fixture;
    return *current;
}

void BM_StatusPayloadCold(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        AppIcons::forgetAll();
        AppParts::forgetKinds();
        benchmark::DoNotOptimize(StatusBuilder(f.rig.sources()).statusPayload());
    }
}

void BM_StatusPayloadWarm(benchmark::State& state) {
    Fixture& f = fixture();
    benchmark::DoNotOptimize(StatusBuilder(f.rig.sources()).statusPayload());
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusBuilder(f.rig.sources()).statusPayload());
}

void BM_EncodeOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.snapshot.encode());
    state.counters["bytes"] = double(f.snapshot.encode().value_or(QByteArray()).size());
}

BENCHMARK(BM_StatusPayloadCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPayloadWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The monitors and the sampler live on a main thread of their own; the private home and
    // the in-memory defaults keep the person's files and settings out of it.
    BenchSandbox sandbox;
    QGuiApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    const Fixture& f = fixture();
    std::printf("snapshot: %zu apps, %zu memory rows, %s\n",
                f.snapshot.apps ? f.snapshot.apps->size() : 0, f.snapshot.ram.top.size(),
                f.snapshot.cause ? "a cause" : "no cause");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cold = reporter.seconds["BM_StatusPayloadCold"];
    const double warm = reporter.seconds["BM_StatusPayloadWarm"];
    const double encode = reporter.seconds["BM_EncodeOnly"];
    if (cold > 0 && warm > 0 && encode > 0) {
        std::printf("statusPayload, cold caches / warm caches: %.1fx\n", cold / warm);
        std::printf("statusPayload with warm caches / JSON encoding alone: %.1fx\n", warm / encode);
    }
    benchmark::Shutdown();
    // The model goes before the application object does.
    delete current;
    return 0;
}
