// How much the worktree locator's cache saves: resolving about 2000 real working folders
// (inside real git checkouts, linked worktrees and plain folders) with an empty cache against
// the same folders with a warm one. Prints the cold/warm ratio at the end.

#include "process/Shell.h"
#include "workspace/WorktreeLocator.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Eight repositories, each with two linked worktrees, give 24 checkouts; 24 × 75 = 1800 folders
// inside checkouts plus 200 plain ones make the 2000 folders that each resolve pass walks.
constexpr int kRepos = 8;
constexpr int kWorktreesPerRepo = 2;
constexpr int kFoldersPerCheckout = 75; // 24 checkouts
constexpr int kPlainFolders = 200;      // outside any checkout

// Passes a fixed identity and turns commit signing off on each call, so commits work with no user
// configuration; returns true only when Shell::run gives back a value.
bool git(const QString& folder, const QStringList& args) {
    return Shell::run("/usr/bin/git",
                      QStringList{"-C", folder, "-c", "user.name=bench", "-c",
                                  "user.email=bench@example.invalid", "-c",
                                  "commit.gpgsign=false"} +
                          args,
                      true)
        .has_value();
}

// Folders of a typical project: a few top-level folders, each some levels deep.
void addFolders(const QString& root, int count, QStringList& out) {
    // Each folder takes a top-level name by i mod 5, then i mod 4 + 1 levels named from (i / 5 +
    // depth) mod 7, then a leaf unique to i; for i = 7 that is packages/d1/d2/d3/d4/f7.
    static const char* tops[] = {"src", "apps", "packages", "tests", "docs"};
    for (int i = 0; i < count; ++i) {
        QString p = root + "/" + tops[i % 5];
        for (int depth = 0; depth <= i % 4; ++depth)
            p += QString("/d%1").arg((i / 5 + depth) % 7);
        p += QString("/f%1").arg(i);
        QDir().mkpath(p);
        out << p;
    }
}

struct Tree {
    QTemporaryDir dir{QDir::tempPath() + "/tolvenor-bench-XXXXXX"};
    QStringList folders;

    Tree() {
        // Set before the first git call, so the machine's system and user git settings cannot
        // change the repositories.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
        // Folders are collected under the canonical form of the temporary path, so no collected
        // path has a symlinked component.
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        for (int r = 0; r < kRepos; ++r) {
            const QString repo = QString("%1/repo%2").arg(base).arg(r);
            QDir().mkpath(repo);
            // The empty commit gives each repository a HEAD for the worktree add below to branch
            // from; if either step fails the program stops.
            if (!git(repo, {"init", "-q", "-b", "main"}) ||
                !git(repo, {"commit", "-q", "--allow-empty", "-m", "x"})) {
                std::fprintf(stderr, "git could not make the repositories\n");
                std::exit(1);
            }
            addFolders(repo, kFoldersPerCheckout, folders);
            for (int w = 0; w < kWorktreesPerRepo; ++w) {
                // Linked worktrees sit beside their repository, not inside it, each on a new
                // branch b0 or b1.
                const QString wt = QString("%1/repo%2-wt%3").arg(base).arg(r).arg(w);
                git(repo, {"worktree", "add", "-q", "-b", QString("b%1").arg(w), wt});
                addFolders(wt, kFoldersPerCheckout, folders);
            }
        }
        addFolders(base + "/plain", kPlainFolders, folders);
    }
};

// Built on the first call and kept for the whole run, so both benchmarks resolve the same folders.
Tree& tree() {
    static Tree t;
    return t;
}

void BM_ResolveCold(benchmark::State& state) {
    const QStringList& folders = tree().folders;
    // One timestamp, taken before timing, goes to every resolve so that both runs see the same
    // time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        // A new locator each iteration starts with an empty cache, so every pass pays for the full
        // lookups.
        WorktreeLocator locator;
        for (const QString& f : folders)
            benchmark::DoNotOptimize(locator.resolve(f, now));
    }
    state.SetItemsProcessed(state.iterations() * folders.size());
    state.counters["folders"] = double(folders.size());
}

void BM_ResolveWarm(benchmark::State& state) {
    const QStringList& folders = tree().folders;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One untimed pass fills this locator's cache; the timed passes then resolve the same folders
    // again.
    WorktreeLocator locator;
    for (const QString& f : folders)
        locator.resolve(f, now);
    for (auto _ : state) {
        for (const QString& f : folders)
            benchmark::DoNotOptimize(locator.resolve(f, now));
    }
    state.SetItemsProcessed(state.iterations() * folders.size());
    state.counters["folders"] = double(folders.size());
}

BENCHMARK(BM_ResolveCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tree(); // build the folders before any timing
    std::printf("%lld working folders\n", static_cast<long long>(tree().folders.size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both are in milliseconds; a benchmark left out by a filter reads as 0, and the check below
    // then skips the ratio.
    const double cold = reporter.times["BM_ResolveCold"];
    const double warm = reporter.times["BM_ResolveWarm"];
    if (cold > 0 && warm > 0) std::printf("resolve, cold cache / warm cache: %.1fx\n", cold / warm);
    benchmark::Shutdown();
    return 0;
}
