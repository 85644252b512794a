// The Claude Code session scan over a generated tree of transcripts: the 64 KiB tail rule
// against reading every newest transcript whole, in the same run, with their ratio.

#include "agents/ClaudeSessions.h"
#include "agents/SessionFiles.h"

#include "support/TempHome.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <random>

namespace {

// Each project folder has one newest transcript inside the cutoff, so both scans must return
// exactly this many sessions; each benchmark aborts otherwise.
constexpr int projectCount = 300;
constexpr qint64 largeTranscript = 50LL * 1024 * 1024;

// One fixed "now" for the whole run: transcript times are set relative to it, and the scans'
// cutoff is one day before it, so a slow fixture build cannot push files out of the window.
QDateTime fixtureTime = QDateTime::currentDateTimeUtc();

// Fills the file by repeating one JSON line that carries `cwd`, then cuts the last block so the
// file is exactly `size` bytes; the final line may end partway through a record.
void writeTranscript(const QString& path, const QString& cwd, qint64 size, int secondsAgo) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    const QByteArray line = R"({"type":"assistant","cwd":")" + cwd.toUtf8() +
                            R"(","message":{"role":"assistant","content":"Reading the file and )"
                            R"(running the tests again before the next edit."}})"
                            "\n";
    QByteArray block;
    // The block grows past 1 MiB, so a 50 MiB file takes about 50 writes, and a 4 KiB file takes
    // one partial write.
    while (block.size() < 1024 * 1024)
        block += line;
    qint64 written = 0;
    while (written < size) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        f.write(block.constData(), n);
        written += n;
    }
    f.flush(); // a later flush would move the modification time again
    f.setFileTime(fixtureTime.addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// A few hundred project folders with tens of transcripts each; the newest transcript of each
// folder is the biggest, and one of them is 50 MB.
struct Fixture {
    qint64 newestBytes = 0; // what a whole-file scan reads
    qint64 tailBytes = 0;   // what the tail rule reads
};

Fixture buildFixture(const QString& home) {
    // The fixed seed keeps the fixture, and the byte totals printed from it, the same on every
    // run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> count(10, 40);
    // Newest sizes are spread evenly on a log scale from 4 KiB to 2 MiB, so each doubling of size
    // is about equally likely.
    std::uniform_real_distribution<double> logSize(std::log(4096.0), std::log(2.0 * 1024 * 1024));
    Fixture fixture;
    for (int p = 0; p < projectCount; ++p) {
        const QString cwd = QStringLiteral("/Users/o/code/project-%1").arg(p);
        const QString folder = home + "/.claude/projects/" + ClaudeSessions::projectFolderName(cwd);
        QDir().mkpath(folder);
        const int transcripts = count(rng);
        for (int t = 0; t < transcripts; ++t) {
            const bool newest = t == transcripts - 1;
            // Older transcripts stay small, 2048 bytes plus 64 per index, so the newest one
            // dominates what a whole-file scan reads.
            qint64 size = newest ? qint64(std::exp(logSize(rng))) : 2048 + t * 64;
            // The middle project's newest transcript becomes the 50 MiB one that main looks for
            // before timing.
            if (newest && p == projectCount / 2) size = largeTranscript;
            if (newest) {
                fixture.newestBytes += size;
                // The tail rule reads at most `tailBytes` per file: a 4 KiB file counts whole, and
                // the 50 MiB one counts only its tail.
                fixture.tailBytes += std::min(size, ClaudeSessions::tailBytes);
            }
            // The newest file is dated a minute before `fixtureTime`, and each older one at least
            // an hour before, with lower indexes older. Index order therefore matches modification
            // order.
            writeTranscript(QStringLiteral("%1/%2.jsonl").arg(folder).arg(t), cwd, size,
                            newest ? 60 : 3600 + (transcripts - t) * 60);
        }
    }
    return fixture;
}

QDateTime since() {
    return fixtureTime.addSecs(-86400);
}

void tailRule(benchmark::State& state) {
    for (auto _ : state) {
        auto sessions = ClaudeSessions::recent(since());
        // An incomplete scan aborts instead of being timed as a cheaper one.
        if (sessions.size() != projectCount || !sessions.front().folder) std::abort();
        benchmark::DoNotOptimize(sessions);
    }
}

// The same scan, reading each newest transcript whole for its last working folder.
void wholeFile(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<AgentCatalog::Session> sessions;
        const QString projects = ClaudeSessions::projectsFolder();
        for (const QString& project : SessionFiles::subfolders(projects)) {
            // This picks the same newest transcript as the tail rule, and then reads all of it.
            const auto newest = ClaudeSessions::newestTranscript(projects + u'/' + project);
            if (!newest || newest->modified <= since()) continue;
            QFile f(newest->path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            sessions.push_back(
                {SessionFiles::lastCwd(f.readAll()), newest->modified, project.section(u'-', -1)});
        }
        if (sessions.size() != projectCount || !sessions.front().folder) std::abort();
        benchmark::DoNotOptimize(sessions);
    }
}

} // namespace

BENCHMARK(tailRule)->Name("claude-scan/tail-64KiB")->Unit(benchmark::kMillisecond);
BENCHMARK(wholeFile)->Name("claude-scan/whole-file")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    TempHome home; // a private temporary folder, installed as the program's home
    const Fixture fixture = buildFixture(home.path());
    const auto big = ClaudeSessions::newestTranscript(
        home.path() + "/.claude/projects/" +
        ClaudeSessions::projectFolderName(
            QStringLiteral("/Users/o/code/project-%1").arg(projectCount / 2)));
    // Confirms that the 50 MiB transcript is the one taken as newest; otherwise the whole-file
    // figure would not include it.
    if (!big || QFileInfo(big->path).size() != largeTranscript) std::abort();
    std::printf("fixture: %d project folders, tens of transcripts each; one scan reads %.1f MiB "
                "whole or %.1f MiB by the tail rule (one transcript of 50 MiB)\n",
                projectCount, double(fixture.newestBytes) / (1024.0 * 1024.0),
                double(fixture.tailBytes) / (1024.0 * 1024.0));

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The reporter keys its times by the names set with Name() above.
    const double tail = reporter.times["claude-scan/tail-64KiB"];
    const double whole = reporter.times["claude-scan/whole-file"];
    // The ratio is printed only when both benchmarks ran, for instance when a filter has not
    // skipped one.
    if (tail > 0 && whole > 0)
        std::printf("ratio whole-file read / tail rule: %.1fx\n", whole / tail);
    return 0;
}
