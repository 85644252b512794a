// The process picker's list: the display names of every running program, read from the
// process table with about 500 extra children running, side by side with `ps -e -o comm=`
// over the same table in the same run.

#include "awake/AgentWatcher.h"
#include "platform/PlatformFacts.h"
#include "process/Shell.h"
#include "RatioReporter.h"
#include "support/ChildProcess.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChildren = 500;
// Short enough that `ps` shows it whole (it cuts names at 15 characters).
const QString kChildName = QStringLiteral("tvn-bench-kid");

void BM_RunningProcessNames(benchmark::State& state) {
    size_t names = 0;
    for (auto _ : state) {
        const QStringList list = AgentWatcher::runningProcessNames();
        names = size_t(list.size());
        benchmark::DoNotOptimize(list);
    }
    state.counters["names"] = double(names);
}

void BM_PsComm(benchmark::State& state) {
    size_t lines = 0;
    for (auto _ : state) {
        const auto out =
            Shell::run(QString::fromLatin1(PlatformFacts::ps),
                       {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("comm=")});
        if (!out) {
            state.SkipWithError("ps did not run");
            return;
        }
        lines = size_t(out->count(u'\n'));
        benchmark::DoNotOptimize(out);
    }
    state.counters["lines"] = double(lines);
}

BENCHMARK(BM_RunningProcessNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsComm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir tools;
    const QString program = tools.path() + "/" + kChildName;
    if (!QFile::copy(QStringLiteral("/bin/sleep"), program)) {
        std::fprintf(stderr, "could not copy /bin/sleep\n");
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    std::vector<std::unique_ptr<ChildProcess>> children;
    children.reserve(kChildren);
    for (int i = 0; i < kChildren; ++i)
        children.push_back(std::make_unique<ChildProcess>(program, QStringList{"3600"}));
    ::usleep(500'000); // let them all reach their sleep

    // Both ways see the children before they are timed.
    const QStringList names = AgentWatcher::runningProcessNames();
    const auto ps =
        Shell::run(QString::fromLatin1(PlatformFacts::ps),
                   {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("comm=")});
    const qsizetype psKids = ps ? ps->count(kChildName) : 0;
    std::printf("%d children: the picker lists their name %s; ps shows it %lld times; %lld "
                "names in all\n",
                kChildren, names.contains(kChildName) ? "once" : "NOT AT ALL", (long long)psKids,
                (long long)names.size());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.times["BM_RunningProcessNames"];
    const double theirs = reporter.times["BM_PsComm"];
    if (ours > 0 && theirs > 0)
        std::printf("running process names, ours / ps -e -o comm=: %.2fx (%.2f ms vs %.2f ms)\n",
                    ours / theirs, ours, theirs);
    return 0;
}
