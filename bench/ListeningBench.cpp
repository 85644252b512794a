// What asking lsof for the TCP listeners costs, against reading the same facts straight from
// the kernel: /proc/net/tcp and /proc/net/tcp6 for the listening sockets, then every
// /proc/<pid>/fd link to find the process that holds each one. A few real listeners (helper
// processes on 127.0.0.1 and on the IPv6 wildcard) make sure both roads find something; the
// program checks that both give the same answer for them and prints the lsof/proc ratio.

#include "support/TestListener.h"
#include "workspace/Listening.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int kListeners = 12;

struct Socket {
    int port = 0;
    bool loopback = false;
};

// The listening sockets of one /proc/net table, by inode.
void readTable(const char* path, bool v6, std::unordered_map<quint64, Socket>& out) {
    // A table that cannot be opened adds nothing, and the other table is still read, so a missing
    // IPv6 table leaves only the IPv4 listeners.
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Starting at 1 skips the header line. simplified() trims the leading spaces and folds runs of
    // spaces, so splitting on one space gives the columns: [1] local address:port, [3] state and
    // [9] inode. The empty piece after the final newline has too few fields and is skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A") continue; // 0A: LISTEN
        const QByteArray& local = fields[1];
        const int colon = local.indexOf(':');
        if (colon < 0) continue;
        bool ok = false;
        // The port after the colon is hexadecimal, so "0BB8" gives 3000.
        const int port = local.mid(colon + 1).toInt(&ok, 16);
        if (!ok) continue;
        const QByteArray address = local.left(colon);
        bool loopback;
        if (!v6) {
            loopback = address.right(2) == "7F"; // 127.x.x.x, stored little-endian
        } else {
            loopback = address == "00000000000000000000000001000000" || // ::1
                       (address.left(16) == "0000000000000000" &&       // ::ffff:127.x
                        address.mid(16, 8) == "FFFF0000" && address.right(2) == "7F");
        }
        // Keyed by inode, the number that a /proc/<pid>/fd link names as socket:[inode]. An inode
        // found in both tables keeps the IPv6 entry, because that table is read second.
        out[fields[9].toULongLong()] = {port, loopback};
    }
}

// Builds the same Listening::Result as the lsof scan: for each pid, the distinct ports of the
// listening sockets its descriptors hold. A pid goes in exposed if it holds any listener whose
// address is not loopback.
Listening::Result scanProc() {
    std::unordered_map<quint64, Socket> sockets;
    readTable("/proc/net/tcp", false, sockets);
    readTable("/proc/net/tcp6", true, sockets);
    Listening::Result out;
    // With no listeners there is nothing to match, so the walk over every process is skipped.
    if (sockets.empty()) return out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    char link[256];
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Only entries made wholly of a positive decimal number are processes. "self" or "net"
        // fail the *end check.
        if (pid <= 0 || *end) continue;
        char fdPath[64];
        std::snprintf(fdPath, sizeof fdPath, "/proc/%ld/fd", pid);
        DIR* fds = ::opendir(fdPath);
        // A process that is gone, or whose fd folder cannot be read, is skipped, so its sockets go
        // unreported.
        if (!fds) continue;
        const int dirFd = ::dirfd(fds);
        while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            // readlinkat does not terminate the string, so one byte is kept free for the '\0'
            // written after the prefix check. At least 9 characters means "socket:[" plus one
            // digit.
            const ssize_t n = ::readlinkat(dirFd, f->d_name, link, sizeof link - 1);
            if (n < 9 || std::strncmp(link, "socket:[", 8) != 0) continue;
            link[n] = '\0';
            // strtoull stops at the closing bracket, so "socket:[12345]" looks up inode 12345.
            auto it = sockets.find(std::strtoull(link + 8, nullptr, 10));
            if (it == sockets.end()) continue;
            // operator[] creates the pid's list on its first match. The find keeps a port that the
            // pid holds on both an IPv4 and an IPv6 socket in the list only once.
            std::vector<int>& ports = out.ports[int32_t(pid)];
            if (std::find(ports.begin(), ports.end(), it->second.port) == ports.end())
                ports.push_back(it->second.port);
            if (!it->second.loopback) out.exposed.insert(int32_t(pid));
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return out;
}

struct Listeners {
    QTemporaryDir dir{QDir::tempPath() + "/tolvenor-bench-XXXXXX"};
    std::vector<std::unique_ptr<TestListener>> all;
    Listeners() {
        for (int i = 0; i < kListeners; ++i)
            all.push_back(std::make_unique<TestListener>(
                dir.path(), i % 2 ? QStringList{"127.0.0.1"} : QStringList{"::", "127.0.0.1"}));
    }
};

void BM_Lsof(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Listening::scan(std::nullopt));
}

void BM_Proc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(scanProc());
}

BENCHMARK(BM_Lsof)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proc)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Listeners listeners;
    // Each scan runs once, untimed, while the helpers listen, to compare their answers.
    const Listening::Result viaLsof = Listening::scan(std::nullopt);
    const Listening::Result viaProc = scanProc();
    int agree = 0, ready = 0;
    for (const auto& l : listeners.all) {
        // A helper that never became ready is left out of both counts.
        if (!l->ready()) continue;
        ++ready;
        const auto a = viaLsof.ports.find(l->pid()), b = viaProc.ports.find(l->pid());
        if (a == viaLsof.ports.end() || b == viaProc.ports.end()) continue;
        // The two scans may list ports in different orders, so sorted copies are compared. A
        // helper counts as agreeing only if its ports match and both scans agree on whether it is
        // exposed.
        std::vector<int> x = a->second, y = b->second;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        agree += x == y && viaLsof.exposed.count(l->pid()) == viaProc.exposed.count(l->pid());
    }
    std::printf("%d of %d helper listeners found alike by both; %zu/%zu listening pids in all\n",
                agree, ready, viaLsof.ports.size(), viaProc.ports.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out reads as 0 from the map, and then no ratio is printed.
    const double lsof = reporter.times["BM_Lsof"], proc = reporter.times["BM_Proc"];
    if (lsof > 0 && proc > 0) std::printf("listening scan, lsof / proc: %.1fx\n", lsof / proc);
    benchmark::Shutdown();
    return 0;
}
