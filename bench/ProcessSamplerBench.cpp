// The process sampler's cost: one full reading of this machine's process table (with about a
// thousand extra sleeping processes) against one `ps` run over the same table, and the
// grouping of a large synthetic table.

#include "platform/linux/LinuxProcessTable.h"
#include "process/ProcessMonitor.h"
#include "process/WorkloadGrouper.h"
#include "support/ChildProcess.h"
#include "workspace/WorktreeLocator.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so ps runs with this process's environment.
extern char** environ;

namespace {

// A thousand sleeping children make the process table larger for the snapshot, pass and ps
// benchmarks alike.
constexpr int kSleepers = 1000;
constexpr int kGroupRecords = 4096;
// 4096 records in chains of 12 make 341 full chains (4092 records) and a 342nd chain of only 4.
constexpr int kChainDepth = 12;

// Measures only the calling thread's CPU time, so work done in a child such as ps is not included.
// BM_Ps adds that separately from wait4.
double threadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds(const timeval& tv) {
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// Sums taken over all iterations. Dividing by runs gives averages per sample, and dividing cpu by
// processes gives the cost per process.
struct Totals {
    double cpu = 0; // seconds
    double processes = 0;
    int runs = 0;
};
// Copied out by the benchmark functions so that main can print them afterwards. They stay zero if
// a benchmark is filtered out, which is why main guards its divisions with std::max.
Totals snapshotTotals, psTotals;
double groupCallsPerPid = 0, groupMaxCallsPerPid = 0;

void BM_Snapshot(benchmark::State& state) {
    // An untimed first snapshot with an empty baseline and a zero interval supplies counters. Each
    // timed call is then measured against a previous reading with a 15 s interval.
    ProcessMonitor::CounterMap baseline = ProcessMonitor::snapshot({}, {}, 0).current;
    Totals t;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        auto s = ProcessMonitor::snapshot({}, baseline, 15.0);
        t.cpu += threadCpuSeconds() - start;
        t.processes += double(s.records.size());
        ++t.runs;
        // Carrying current forward makes every iteration compare against the one just before it,
        // not against the first reading.
        baseline = std::move(s.current);
        benchmark::DoNotOptimize(s.workloads);
    }
    snapshotTotals = t;
    state.counters["cpu_ms_per_sample"] = t.cpu / t.runs * 1e3;
    state.counters["cpu_us_per_process"] = t.cpu / t.processes * 1e6;
    state.counters["processes"] = t.processes / t.runs;
}

// One pass over the table once the last one is known, as the sampler makes every 15 seconds:
// every process's stat line, working folder and owner, and what changed since.
double passMs = 0;

void BM_Pass(benchmark::State& state) {
    platform::LinuxProcessTable table;
    // An untimed read first, so that each timed pass runs with a previous pass already known.
    table.readAll(platform::ProcessTable::passLimit);
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        benchmark::DoNotOptimize(table.readAll(platform::ProcessTable::passLimit));
        cpu += threadCpuSeconds() - start;
        ++runs;
    }
    passMs = cpu / runs * 1e3;
    state.counters["cpu_ms_per_pass"] = passMs;
}

// One line of `ps -o pid,ppid,rss,times,comm,args`.
struct PsRow {
    int pid = 0, ppid = 0;
    long long rss = 0, times = 0;
    QString comm, args;
};

// Reads the first five columns as space-separated words and keeps the rest of the line whole as
// args, so spaces inside a command line survive.
std::vector<PsRow> parsePs(const QByteArray& out) {
    std::vector<PsRow> rows;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is the header
        const QByteArray& line = lines[i];
        qsizetype p = 0;
        // Skips leading spaces, since ps right-aligns its numbers, then reads up to the next
        // space. p is shared across calls, so successive calls walk along the columns.
        auto word = [&]() {
            while (p < line.size() && line[p] == ' ')
                ++p;
            const qsizetype b = p;
            while (p < line.size() && line[p] != ' ')
                ++p;
            return line.mid(b, p - b);
        };
        PsRow r;
        r.pid = word().toInt();
        // The empty piece after the last newline, or any line whose first word is not a number,
        // gives pid 0 and is dropped.
        if (r.pid == 0) continue;
        r.ppid = word().toInt();
        r.rss = word().toLongLong();
        r.times = word().toLongLong();
        r.comm = QString::fromUtf8(word());
        r.args = QString::fromUtf8(line.mid(p).trimmed());
        rows.push_back(std::move(r));
    }
    return rows;
}

void BM_Ps(benchmark::State& state) {
    Totals t;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of ps. The dup2 onto descriptor 1 gives ps a copy
        // without close-on-exec as its stdout.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const char* argv[] = {"ps", "-e", "-o", "pid,ppid,rss,times,comm,args", nullptr};
        pid_t pid = -1;
        const int rc =
            ::posix_spawn(&pid, "/bin/ps", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            state.SkipWithError("ps did not start");
            return;
        }
        QByteArray out;
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // 0 means ps closed its output. A negative value other than EINTR also ends the read.
            if (n <= 0) break;
            out.append(buf, n);
        }
        ::close(fds[0]);
        int status = 0;
        rusage usage{};
        // wait4 reaps ps and returns its resource usage, retrying when interrupted.
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        const auto rows = parsePs(out);
        benchmark::DoNotOptimize(rows.data());
        // For example, 4 ms in this thread plus 10 ms user and 6 ms system time in ps counts as 20
        // ms for that run.
        t.cpu += threadCpuSeconds() - start + seconds(usage.ru_utime) + seconds(usage.ru_stime);
        t.processes += double(rows.size());
        ++t.runs;
    }
    psTotals = t;
    state.counters["cpu_ms_per_run"] = t.cpu / t.runs * 1e3;
    state.counters["cpu_us_per_process"] = t.cpu / t.processes * 1e6;
    state.counters["processes"] = t.processes / t.runs;
}

// 4096 records in chains 12 deep; every third chain starts in a worktree, the others in
// project folders. Each process runs from a folder of its own, so every locator call can be
// told apart by the process that made it.
struct GroupTable {
    QTemporaryDir dir;
    std::vector<ProcRecord> records;
    // Holds each record's bin folder and, for chain heads, its working folder. This lets the
    // locator callback charge each call to the record that named the folder.
    QHash<QString, int> ownerOf; // folder -> index of the record that names it

    GroupTable() {
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        records.reserve(kGroupRecords);
        for (int i = 0; i < kGroupRecords; ++i) {
            // For example, i = 25 is chain 2, level 1: pid 125 with ppid 124, the chain head.
            // Heads have ppid 1.
            const int chain = i / kChainDepth, level = i % kChainDepth;
            ProcRecord r;
            r.pid = 100 + i;
            r.ppid = level == 0 ? 1 : r.pid - 1;
            r.name = QStringLiteral("tool%1").arg(i % 40);
            r.path = base + QStringLiteral("/tools/%1/bin/%2").arg(i).arg(r.name);
            ownerOf.insert(base + QStringLiteral("/tools/%1/bin").arg(i), i);
            if (level == 0) {
                // One chain in three starts in a worktree. chain % 13 makes several worktrees
                // share a parent folder: chain 3 uses p3 and chain 39 uses p0.
                const QString cwd = chain % 3 == 0
                                        ? base + QStringLiteral("/p%1/.claude/worktrees/wt-%2")
                                                     .arg(chain % 13)
                                                     .arg(chain)
                                        : base + QStringLiteral("/project-%1").arg(chain);
                // The folders are created on disk so that they exist when the locator is asked
                // about them.
                QDir().mkpath(cwd);
                r.cwd = cwd;
                ownerOf.insert(cwd, i);
            }
            r.cpu = double(i % 5);
            // The footprint is i % 11 MiB, so i = 13 gives 2 MiB.
            r.footprint = uint64_t(i % 11) << 20;
            records.push_back(std::move(r));
        }
    }
};

GroupTable& groupTable() {
    // Built on the first BM_Group call, before its timing loop, and shared by every later call.
    static GroupTable table;
    return table;
}

double groupColdMs = 0;

void BM_Group(benchmark::State& state) {
    GroupTable& table = groupTable();
    const auto& records = table.records;
    const auto& ownerOf = table.ownerOf;
    // The benchmark library may call BM_Group more than once. The check keeps only the first
    // call's cold pass, made with group's default arguments.
    if (groupColdMs == 0) {
        // The first pass fills the locator's cache; later passes within its minute reuse it.
        const double start = threadCpuSeconds();
        benchmark::DoNotOptimize(WorkloadGrouper::group(records));
        groupColdMs = (threadCpuSeconds() - start) * 1e3;
    }
    double calls = 0;
    int runs = 0, maxPerPid = 0;
    for (auto _ : state) {
        // Reset on each pass, so maxPerPid is the most calls for one record within a single
        // grouping.
        std::vector<int> perPid(kGroupRecords, 0);
        // One timestamp per pass, so every resolve call in that pass sees the same time.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto ws =
            WorkloadGrouper::group(records, [&](const QString& folder) -> std::optional<QString> {
                ++calls;
                if (auto owner = ownerOf.constFind(folder); owner != ownerOf.constEnd())
                    ++perPid[size_t(*owner)];
                auto place = WorktreeLocator::shared().resolve(folder, now);
                // Only a linked worktree gives a root to group by. Every other folder answers
                // nullopt.
                if (place && place->kind == WorktreeLocator::Place::Kind::linked)
                    return place->root;
                return std::nullopt;
            });
        benchmark::DoNotOptimize(ws.data());
        ++runs;
        maxPerPid = std::max(maxPerPid, *std::max_element(perPid.begin(), perPid.end()));
    }
    // For example, 8192 calls in one pass give 2.0 calls per record.
    groupCallsPerPid = calls / runs / kGroupRecords;
    groupMaxCallsPerPid = maxPerPid;
    state.counters["locator_calls_per_pid"] = groupCallsPerPid;
    state.counters["max_locator_calls_per_pid"] = maxPerPid;
    state.counters["records"] = kGroupRecords;
}

} // namespace

// Fixed iteration counts keep the totals comparable, while BM_Group lets the library choose its
// count.
BENCHMARK(BM_Snapshot)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ps)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Group)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // home is the sleepers' working folder and lives until main returns, as the sleepers do.
    QTemporaryDir home;
    std::vector<std::unique_ptr<ChildProcess>> sleepers;
    sleepers.reserve(kSleepers);
    for (int i = 0; i < kSleepers; ++i)
        sleepers.push_back(
            std::make_unique<ChildProcess>("/bin/sleep", QStringList{"3600"}, home.path()));
    ::usleep(500'000); // let them all reach their sleep

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // std::max(…, 1) avoids dividing by zero when a benchmark did not run.
    const double sample = snapshotTotals.cpu / std::max(snapshotTotals.runs, 1);
    const double ps = psTotals.cpu / std::max(psTotals.runs, 1);
    std::printf("snapshot: %.2f ms CPU per sample, %.2f us per process (%.0f processes)\n",
                sample * 1e3,
                sample / std::max(snapshotTotals.processes / snapshotTotals.runs, 1.0) * 1e6,
                snapshotTotals.processes / std::max(snapshotTotals.runs, 1));
    std::printf("ps:       %.2f ms CPU per run (its own and reading its output), %.2f us per "
                "process (%.0f processes)\n",
                ps * 1e3, ps / std::max(psTotals.processes / psTotals.runs, 1.0) * 1e6,
                psTotals.processes / std::max(psTotals.runs, 1));
    std::printf("group: %d records in %d-deep chains, %.2f locator calls per pid on average, "
                "%.0f at most; first pass (cold locator cache) %.1f ms CPU\n",
                kGroupRecords, kChainDepth, groupCallsPerPid, groupMaxCallsPerPid, groupColdMs);
    std::printf("pass: %.2f ms CPU, every working folder and owner read\n", passMs);
    // CPU per snapshot sample over CPU per ps run. It prints 0 when ps never ran.
    std::printf("ratio snapshot/ps CPU: %.2f\n", ps > 0 ? sample / ps : 0.0);
    return 0;
}
