// The Apps page's refresh: every 5 seconds the window's new snapshot is turned into table rows,
// searched and sorted. The snapshot's caps allow about 14 rows (15 here); 200 and 2000 rows are
// stress figures. Measured: the rows alone (what any list of the snapshot costs), the page's
// model with a search and a sort, and the page itself taking a snapshot (model, kept row
// widgets moved into the new order). The last lines print the refresh at 200 rows against its
// 5 ms budget and the cost of search and sort over the rows alone.

#include "RatioReporter.h"
#include "ui/window/pages/WindowApps.h"
#include "ui/window/pages/model/WindowAppsModel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QLineEdit>

namespace {

// Apps of every kind the snapshot carries: merged helpers, tools in checkouts, memory-only
// processes; CPU figures move with `tick` as they do between snapshots.
MachineStatus snapshot(int rows, int tick) {
    MachineStatus status;
    std::vector<AppInfo> apps;
    const int memoryOnly = rows / 5;
    for (int i = 0; i < rows - memoryOnly; ++i) {
        AppInfo a;
        a.title = QStringLiteral("app %1 %2").arg(i % 3 ? "node" : "Helper").arg(i);
        a.cpu = (i * 37 + tick * 11) % 260;
        a.gb = (i * 13 % 50) / 10.0;
        a.procs = 1 + i % 9;
        a.lead = a.title;
        if (i % 4 == 0) a.icon = QStringLiteral("com.example.app%1").arg(i / 8);
        if (i % 3 == 0) {
            a.tool = QStringLiteral("Vite");
            a.pkg = QStringLiteral("storefront-%1").arg(i);
            a.place = QStringLiteral("shop \u00B7 feature-%1").arg(i % 7);
            a.dir = QStringLiteral("~/code/shop-%1").arg(i % 7);
        }
        apps.push_back(a);
    }
    status.apps = apps;
    for (int i = 0; i < memoryOnly; ++i) {
        MachineStatus::RAM::Proc p;
        p.name = QStringLiteral("daemon-%1").arg(i);
        p.gb = (i % 30) / 10.0;
        status.ram.top.push_back(p);
    }
    return status;
}

const QString kQuery = QStringLiteral("  shop ");
const WindowAppsModel::SortOrder kByName{WindowAppsModel::Column::name, true};

void BM_RowsAlone(benchmark::State& state) {
    const MachineStatus status = snapshot(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(AppTableRow::rows(ProcessRow::rows(status)));
}
BENCHMARK(BM_RowsAlone)->Arg(15)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_SearchAndSort(benchmark::State& state) {
    const MachineStatus status = snapshot(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowAppsModel::make(status, kQuery, kByName));
}
BENCHMARK(BM_SearchAndSort)->Arg(15)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_DefaultOrder(benchmark::State& state) {
    const MachineStatus status = snapshot(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowAppsModel::make(status, QString(), {}));
}
BENCHMARK(BM_DefaultOrder)->Arg(15)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The page taking snapshots in turn, with a search and the default order; rows are kept.
void BM_PageRefresh(benchmark::State& state) {
    const MachineStatus a = snapshot(int(state.range(0)), 1);
    const MachineStatus b = snapshot(int(state.range(0)), 2);
    WindowApps page;
    page.resize(900, 600);
    page.searchField()->setText(QStringLiteral("app"));
    page.setStatus(a);
    bool flip = false;
    for (auto _ : state) {
        page.setStatus(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_PageRefresh)->Arg(15)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double model = reporter.seconds["BM_SearchAndSort/200"] * 1e3;
    const double rows = reporter.seconds["BM_RowsAlone/200"] * 1e3;
    const double page = reporter.seconds["BM_PageRefresh/200"] * 1e3;
    if (model > 0 && rows > 0)
        std::printf("Apps refresh at 200 rows, search and sort: %.3f ms (%s 5 ms, %.1f%% of it); "
                    "search and sort / rows alone: %.2fx\n",
                    model, model < 5 ? "within" : "over", model / 5 * 100, model / rows);
    if (page > 0)
        std::printf("Apps page taking a snapshot at 200 rows: %.3f ms (%s 5 ms)\n", page,
                    page < 5 ? "within" : "over");
    benchmark::Shutdown();
    return 0;
}
