// Guard for the registry's `visible`: it filters (a whole-table scan per job) and sorts on every
// read, and the panel, the snapshot and the menu-bar icon all read it. Tens of jobs is the
// normal size; 500 is a table nobody pruned.

#include "jobs/JobRegistry.h"

#include <benchmark/benchmark.h>

namespace {

void fill(JobRegistry& registry, int count) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) {
        Job job;
        job.id = QStringLiteral("job:%1").arg(i);
        job.source = QStringLiteral("Claude Code");
        job.title = QStringLiteral("project %1").arg(i / 2);
        job.startedAt = t0.addSecs(i);
        job.since = t0.addSecs(i * 7 % 997);
        const QString folder = QStringLiteral("/Users/x/code/project-%1").arg(i / 2);
        if (i % 2 == 0) { // an exact agent job
            job.priority = 3;
            job.dedupeKey = QStringLiteral("path:") + folder;
            switch (i % 5) {
            case 0:
                job.state = Job::running();
                break;
            case 1:
                job.state = Job::needsYou(Job::Reason::permission);
                break;
            case 2:
                job.state = Job::done();
                job.endedAt = t0.addSecs(i + 60);
                break;
            case 3:
                job.state = Job::failed();
                job.endedAt = t0.addSecs(i - 30);
                break;
            default:
                break;
            }
        } else { // a facts-only job in a subfolder of the same work
            job.priority = 1;
            job.dedupeKey = QStringLiteral("path:") + folder + QStringLiteral("/apps/web");
            job.facts = {Job::Fact::usage(600, 3, 1.6)};
        }
        jobs.push_back(job);
    }
    registry.fixture(jobs);
}

void BM_Visible(benchmark::State& state) {
    JobRegistry registry;
    fill(registry, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.visible());
    state.counters["jobs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Visible)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Wire(benchmark::State& state) {
    JobRegistry registry;
    fill(registry, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.wire());
}
BENCHMARK(BM_Wire)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
