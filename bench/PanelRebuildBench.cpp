// The whole panel rebuilt from one large snapshot, well beyond what the snapshot builder ever
// keeps (200 apps, 50 dev servers, 30 runners, 20 jobs, full histories): the snapshot goes to
// the panel, each data tab takes it and the panel is laid out again, as when the panel's timer
// fires with every tab once looked at. Two snapshots alternate so nothing is cached by
// equality. Measured against encoding the same snapshot to JSON (what the phone gets), in the
// same run; prints whether a warm rebuild stays within a 16 ms frame.

#include "BenchSandbox.h"
#include "RatioReporter.h"

#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "jobs/JobRegistry.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeSleepHolders.h"
#include "record/MachineStatus.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QTemporaryDir>

namespace {

std::vector<double> history(double base, double step) {
    std::vector<double> out;
    for (int i = 0; i < 120; ++i)
        out.push_back(std::round((base + (i % 9) * step) * 10) / 10);
    return out;
}

MachineStatus largeSnapshot(int shift) {
    MachineStatus s;
    s.host = "Studio";
    s.machineID = "3fa9c01e";
    s.state = "awake";
    s.holding = true;
    s.watchEnabled = true;
    s.agents = {"Claude Code", "Codex"};
    s.ram = {21.4, 32, 2, {}};
    s.battery = MachineStatus::Battery{87, false, false, 214};
    s.temp = 71.5;
    s.ramHistory = history(20.1 + shift, 0.3);
    s.tempHistory = history(64.0, 1.1);
    s.cpu = 37 + shift;
    s.cpuHistory = history(12, 9);
    s.diskFree = 118.7;
    s.diskTotal = 994;
    s.ts = "2024-05-01T12:00:00Z";
    s.build = MachineStatus::contentBuild;
    s.apps = std::vector<AppInfo>{};
    for (int i = 0; i < 200; ++i)
        s.apps->push_back({.title = QStringLiteral("App %1").arg(i),
                           .cpu = 200 - i + shift,
                           .gb = 0.1 + i * 0.01,
                           .procs = 3 + i % 9,
                           .lead = "Helper",
                           .icon = "com.app",
                           .origin = "user",
                           .proc = "App",
                           .parts = std::vector<AppPart>{{"pages", 30, 0.8, 9}}});
    s.load = "busy";
    s.thermal = 1;
    s.cause = CauseInfo{.name = "Safari", .cores = 1.4, .reasons = {"busy", "heat"}};

    AgentKit kit;
    kit.servers = std::vector<DevServerInfo>{};
    for (int i = 0; i < 50; ++i)
        kit.servers->push_back({.kind = i % 2 ? "Vite" : "Next.js",
                                .ports = {3000 + i},
                                .dir = QStringLiteral("~/src/shop-%1/web").arg(i % 7),
                                .gb = 0.3 + 0.05 * i,
                                .cpu = (i * 7 + shift) % 60,
                                .project = QStringLiteral("shop-%1").arg(i % 7),
                                .checkout = i % 3 ? "main" : "feat-cart",
                                .branch = "main",
                                .upMin = 95 + i,
                                .pid = 4242 + i,
                                .gbWas = 0.4,
                                .gbWasMin = 65});
    RunnerJob job{
        .name = "build", .workflow = "CI", .branch = "feat/cart", .run = 8123, .startedMin = 6};
    kit.runners = std::vector<RunnerInfo>{};
    for (int i = 0; i < 30; ++i)
        kit.runners->push_back({.name = QStringLiteral("Actions runner %1").arg(i),
                                .dir = "~/actions-runner",
                                .busy = i % 2 == 0,
                                .gb = 0.5,
                                .kind = "GitHub",
                                .detail = "acme/shop",
                                .cpu = 35,
                                .pid = 7000 + i,
                                .job = job});
    kit.ready = true;
    s.agentkit = kit;
    return s;
}

std::vector<Job> jobs() {
    std::vector<Job> out;
    for (int i = 0; i < 20; ++i) {
        Job j;
        j.id = QStringLiteral("job-%1").arg(i);
        j.title = QStringLiteral("Export %1").arg(i);
        j.state = i % 4 == 0 ? Job::needsYou(Job::Reason::input) : Job::State(Job::Running{});
        out.push_back(j);
    }
    return out;
}

struct Fixture {
    Fixture() {
        platform::PowerControl::install(&power);
        platform::LoginItem::install(&login);
        platform::SleepHolders::install(&holders);
        platform::ProcessListing::install(&listing);
        listing.set(QString());
        model = std::make_unique<AppModel>(journal);
        model->jobs().fixture(jobs());
        menu = std::make_unique<MenuView>(*model);
        Theme::apply(menu.get(), Scheme::light);
        snapshots = {largeSnapshot(0), largeSnapshot(1)};
    }
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    ServiceJournal journal;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MenuView> menu;
    std::vector<MachineStatus> snapshots;
};

Fixture* current = nullptr;

// One refresh of the whole panel: the snapshot in, every data tab fed, the panel laid out and
// the posted work done.
void rebuild(MenuView& menu, const MachineStatus& status) {
    menu.setStatus(status);
    for (PanelTab tab : {PanelTab::apps, PanelTab::developer, PanelTab::now})
        menu.setTab(tab);
    WidgetImage::settle(&menu);
    // What the event loop does between two refreshes (the rows that went away are deleted
    // here): part of the frame's cost, and without it posted events would pile up.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_PanelRebuild(benchmark::State& state) {
    Fixture& f = *current;
    std::size_t i = 0;
    rebuild(*f.menu, f.snapshots[1]); // warm: every view made once
    for (auto _ : state)
        rebuild(*f.menu, f.snapshots[i++ % 2]);
}

void BM_EncodeSnapshot(benchmark::State& state) {
    Fixture& f = *current;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.snapshots[0].encode());
}

BENCHMARK(BM_PanelRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BenchSandbox sandbox;
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    current = new Fixture;
    std::printf("snapshot: %zu apps, %zu servers, %zu runners; %d jobs\n",
                current->snapshots[0].apps->size(), current->snapshots[0].agentkit->servers->size(),
                current->snapshots[0].agentkit->runners->size(), 20);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double panel = reporter.seconds["BM_PanelRebuild"] * 1e3;
    const double encode = reporter.seconds["BM_EncodeSnapshot"] * 1e3;
    if (panel > 0 && encode > 0)
        std::printf("Panel rebuilt from the large snapshot, warm: %.2f ms (%s 16 ms); "
                    "JSON encoding of the same snapshot %.2f ms; panel / encoding: %.1fx\n",
                    panel, panel < 16 ? "within" : "over", encode, panel / encode);
    benchmark::Shutdown();
    // The views and the model go before the application object does.
    delete current;
    platform::Defaults::install(nullptr);
    return 0;
}
