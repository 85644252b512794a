// The open-files walk of the sleep-assertion detector (/proc/<pid>/fd and the open flags in
// fdinfo) over a holder with 200 children of 50 files open for writing each, against one
// `lsof -p` of the same processes, in the same run, with their ratio.

#include "jobs/LiveSystem.h"
#include "platform/PlatformFacts.h"
#include "process/Shell.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int childCount = 200;
constexpr int filesPerChild = 50;

pid_t holder = -1;
std::vector<int32_t> tree; // the holder and its children
QString folder;

// Forks the holder; it forks the children, each of which opens its files for writing, reports
// through the pipe and waits to be killed. Only async-signal-safe calls after the fork.
bool startTree(const std::vector<std::string>& paths) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    holder = ::fork();
    if (holder < 0) return false;
    if (holder == 0) {
        ::setpgid(0, 0);
        ::close(ready[0]);
        for (int c = 0; c < childCount; ++c) {
            if (::fork() != 0) continue;
            for (int i = 0; i < filesPerChild; ++i)
                if (::open(paths[size_t(c * filesPerChild + i)].c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600) < 0)
                    ::_exit(1);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            for (;;)
                ::pause();
        }
        for (;;)
            ::pause();
    }
    ::setpgid(holder, holder);
    ::close(ready[1]);
    int seen = 0;
    char buf[256];
    while (seen < childCount) {
        const ssize_t n = ::read(ready[0], buf, sizeof buf);
        if (n <= 0) break;
        seen += int(n);
    }
    ::close(ready[0]);
    return seen == childCount;
}

void stopTree() {
    if (holder <= 0) return;
    ::kill(-holder, SIGKILL);
    // This process is the subreaper of the tree, so every child comes back here to be reaped.
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
}

void walk(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<QString> files = LiveSystem::writingFiles(holder);
        if (files.size() < size_t(childCount * filesPerChild)) std::abort();
        benchmark::DoNotOptimize(files);
    }
}

void lsof(benchmark::State& state) {
    QStringList pids;
    for (int32_t pid : tree)
        pids << QString::number(pid);
    const QStringList args{"-n", "-P", "-w", "-p", pids.join(u',')};
    for (auto _ : state) {
        const auto out = Shell::run(QString::fromLatin1(PlatformFacts::lsof), args);
        if (!out || out->count(folder) < childCount * filesPerChild) std::abort();
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK(walk)->Name("open-files/proc-fd-walk")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lsof)->Name("open-files/lsof-p")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QTemporaryDir dir(QDir::tempPath() + "/tolvenor-bench-XXXXXX");
    if (!dir.isValid()) return 1;
    folder = QDir(dir.path()).canonicalPath();
    std::vector<std::string> paths;
    for (int c = 0; c < childCount; ++c)
        for (int i = 0; i < filesPerChild; ++i)
            paths.push_back(
                QStringLiteral("%1/c%2-f%3.mov").arg(folder).arg(c).arg(i).toStdString());
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (!startTree(paths)) {
        stopTree();
        std::fprintf(stderr, "could not start the process tree\n");
        return 1;
    }
    tree.push_back(holder);
    for (int32_t child : LiveSystem::children(holder))
        tree.push_back(child);
    std::printf("fixture: a holder with %zu children of %d files open for writing each\n",
                tree.size() - 1, filesPerChild);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    stopTree();

    const double walked = reporter.times["open-files/proc-fd-walk/real_time"];
    const double listed = reporter.times["open-files/lsof-p/real_time"];
    if (walked > 0 && listed > 0) std::printf("ratio lsof -p / fd walk: %.1fx\n", listed / walked);
    return 0;
}
