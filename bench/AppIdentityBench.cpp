// What the caches of app identity save at each status snapshot: for 8 running apps of 30
// processes each (a main process and 29 helpers: renderers, the GPU process, network, audio
// and extension services), the snapshot asks `AppIcons::identity` for each app's first
// process and `AppParts::of` for all of its processes. Cold: both caches empty, so each app
// costs a `ps` run for its identity, another for its helpers' command lines, and a walk up its
// project folder for the package. Warm: the same calls with the caches filled. The processes
// are real (this program, linked under app and helper names, idling); half the apps are laid
// out as helper bundles, half run their own executable again with a --type= argument.
// Prints the cold/warm ratio at the end.

#include "machine/AppIcons.h"
#include "machine/AppParts.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kApps = 8;
constexpr int kProcessesPerApp = 30;
constexpr const char* kIdleSwitch = "--idle-child";

const char* const kHelperArguments[] = {
    "--type=renderer",
    "--type=renderer",
    "--type=renderer",
    "--type=renderer --extension-process",
    "--type=gpu-process",
    "--type=utility --utility-sub-type=network.mojom.NetworkService",
    "--type=utility --utility-sub-type=audio.mojom.AudioService",
    "--type=utility --utility-sub-type=storage.mojom.StorageService",
};

// A copy of this program under another name (a hard link when the folders allow it).
QString place(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::copy(self, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

struct App {
    std::vector<int32_t> pids;
    QString folder;
};

struct Machine {
    TempHome home;
    std::vector<std::unique_ptr<ChildProcess>> children;
    std::vector<App> apps;
    std::map<int32_t, ProcRecord> records;

    Machine() {
        for (int a = 0; a < kApps; ++a) {
            const QString name = QString("App%1").arg(a);
            home.write(QString("code/%1/package.json").arg(name.toLower()),
                       QString(R"({"name": "%1"})").arg(name.toLower()).toUtf8());
            App app;
            app.folder = home.file(QString("code/%1/src/features/panel").arg(name.toLower()));
            QDir().mkpath(app.folder);

            const bool bundles = a % 2 == 1;
            const QString bundle = home.file(QString("Applications/%1.app/Contents").arg(name));
            const QString main =
                bundles
                    ? place(bundle + "/MacOS/" + name)
                    : place(home.file(QString("opt/%1/%2").arg(name.toLower(), name.toLower())));
            auto helperPath = [&](const QString& kind) {
                const QString helper = name + " Helper" + (kind.isEmpty() ? "" : " (" + kind + ")");
                return bundle + "/Frameworks/" + helper + ".app/Contents/MacOS/" + helper;
            };
            std::map<QString, QString> helpers;
            if (bundles)
                for (const QString& kind : {QString("Renderer"), QString("GPU"), QString()})
                    helpers[kind] = place(helperPath(kind));

            for (int p = 0; p < kProcessesPerApp; ++p) {
                QStringList args{kIdleSwitch};
                QString path = main;
                if (p > 0) {
                    const QString arguments = kHelperArguments[p % std::size(kHelperArguments)];
                    args += arguments.split(' ');
                    if (bundles)
                        path = helpers[arguments.contains("renderer") ? "Renderer"
                                       : arguments.contains("gpu")    ? "GPU"
                                                                      : QString()];
                }
                auto child = std::make_unique<ChildProcess>(path, args, app.folder);
                if (!child->started()) {
                    std::fprintf(stderr, "could not start the app processes\n");
                    std::exit(1);
                }
                ProcRecord r;
                r.pid = child->pid();
                r.path = ProcInfo::executablePath(r.pid).value_or(path);
                r.name = QFileInfo(r.path).fileName();
                r.cwd = app.folder;
                r.cpu = double((r.pid * 7) % 23) / 3.0;
                r.footprint = uint64_t((r.pid * 13) % 97) << 22;
                records[r.pid] = r;
                app.pids.push_back(r.pid);
                children.push_back(std::move(child));
            }
            apps.push_back(std::move(app));
        }
    }
};

Machine& machine() {
    static Machine m;
    return m;
}

// What one snapshot asks of app identity.
void snapshot(const Machine& m) {
    for (const App& app : m.apps) {
        benchmark::DoNotOptimize(AppIcons::identity(app.pids.front(), app.folder));
        benchmark::DoNotOptimize(AppParts::of(app.pids, m.records));
    }
}

void BM_SnapshotCold(benchmark::State& state) {
    const Machine& m = machine();
    for (auto _ : state) {
        AppIcons::forgetAll();
        AppParts::forgetKinds();
        snapshot(m);
    }
    state.counters["apps"] = kApps;
}

void BM_SnapshotWarm(benchmark::State& state) {
    const Machine& m = machine();
    AppIcons::forgetAll();
    AppParts::forgetKinds();
    snapshot(m);
    for (auto _ : state)
        snapshot(m);
    state.counters["apps"] = kApps;
}

BENCHMARK(BM_SnapshotCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotWarm)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Started again as one of the apps' processes: idle until the benchmark ends.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kIdleSwitch) != 0) continue;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1) return 0;
        for (;;)
            ::pause();
    }
    benchmark::Initialize(&argc, argv);
    const Machine& m = machine(); // start the processes before any timing
    std::printf("%zu processes in %d apps\n", m.records.size(), kApps);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cold = reporter.seconds["BM_SnapshotCold"];
    const double warm = reporter.seconds["BM_SnapshotWarm"];
    if (cold > 0 && warm > 0)
        std::printf("identity + app parts, cold caches / warm caches: %.0fx\n", cold / warm);
    benchmark::Shutdown();
    return 0;
}
