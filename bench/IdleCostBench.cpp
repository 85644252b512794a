// The whole program's cost while it sits idle: its services run for a fixed window on a
// machine with a thousand extra sleeping processes, with its views built and hidden as a person
// leaves them (the tray icon, the closed panel, a main window and a settings window that are
// not on screen), and the CPU that the program and the programs it starts use is set against
// one `ps -e -o pid,ppid,rss,times,comm,args` every 15 seconds over the same window, in the same
// run. The main thread's share of the program's own CPU says how much of it the views and the
// services' main-thread work take. Then each service that reads the process table, once, on its
// own: its CPU per tick.
//
// Then the program itself as a person runs it: the real binary on a desktop of its own (Xvfb,
// the openbox window manager, a trayer tray host and a private session bus), in a private home
// where the welcome was already gone through, every window closed, beside the same thousand
// sleepers. After a warm-up its CPU and its children's (from /proc) over a window is set against
// `top -d 15` run over the same window (top reads every process on every refresh too) and
// against the median `ps` run times the runs the window holds; its main thread's share is read
// from /proc too. Three windows: idle; under churn (about ten new processes a second, each
// living 20 s); and under the same churn with a unique 100 KB argument on each process, where
// the program's resident memory before and after shows whether long command lines make it grow.
// Where no X server can be started that part says why and is skipped.
//
// TOLVENOR_IDLE_SECONDS sets each window (default 60; 600 shows ten minutes of long-argument
// churn); TOLVENOR_IDLE_WARMUP the program's warm-up (default 45); TOLVENOR_IDLE_BINARY another
// copy of the program to run. A program (or this benchmark) run from a linked git worktree
// finds itself in that worktree and examines its repository every minute, as it would any
// agent's: copies outside any checkout leave that out.

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "BenchSandbox.h"
#include "machine/MemoryMonitor.h"
#include "platform/ProcessTable.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "process/Shell.h"
#include "support/DisplayRig.h"
#include "support/WaitUntil.h"
#include "ui/panel/PanelController.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/TrayIcon.h"
#include "ui/window/MainWindow.h"
#include "workspace/Listening.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSleepers = 1000;
constexpr int kPsEverySeconds = 15;

double seconds(const timeval& tv) {
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

double cpuOf(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double threadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

pid_t spawn(const char* const argv[], int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// One ps run over the whole table, its output read to the end as a caller would; its CPU.
double onePs() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
    const char* argv[] = {"/bin/ps", "-e", "-o", "pid,ppid,rss,times,comm,args", nullptr};
    const pid_t pid = spawn(argv, fds[1]);
    ::close(fds[1]);
    char buf[65536];
    while (::read(fds[0], buf, sizeof buf) > 0) {
    }
    ::close(fds[0]);
    rusage u{};
    int status = 0;
    if (pid <= 0 || ::wait4(pid, &status, 0, &u) != pid) return 0;
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// CPU of one call on this thread, in milliseconds (the best of a few, so that one
// preemption on a busy machine does not count).
double msOf(const std::function<void()>& call, int runs = 3) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpu();
        call();
        best = std::min(best, (threadCpu() - start) * 1e3);
    }
    return best;
}

double pssMB() {
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The reference: one ps every `kPsEverySeconds` on a thread of its own, from its start until
// stopped. Its own CPU (reading the output) is kept apart from the program's.
class PsRunner {
public:
    PsRunner() : thread_([this] { loop(); }) {}
    ~PsRunner() { stop(); }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    double psCpu() const { return psCpu_; }
    int runs() const { return runs_; }
    // One run's CPU, the middle one of those made (a run that met a busy moment does not set
    // the reference alone).
    double medianRun() const {
        std::vector<double> sorted = each_;
        if (sorted.empty()) return 0;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double readerCpu() const { return readerCpu_; }

private:
    void loop() {
        const double start = threadCpu();
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            lock.unlock();
            const double one = onePs();
            psCpu_ += one;
            each_.push_back(one);
            ++runs_;
            lock.lock();
            wake_.wait_for(lock, std::chrono::seconds(kPsEverySeconds),
                           [this] { return stopped_; });
        }
        readerCpu_ = threadCpu() - start;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    double psCpu_ = 0;
    std::vector<double> each_;
    int runs_ = 0;
    double readerCpu_ = 0;
    std::thread thread_;
};

// `top -d 15` in batch mode over one window, its output thrown away: it reads every process on
// every refresh, as the sampler does. Its CPU from its own resource use once it has ended.
class TopRunner {
public:
    explicit TopRunner(int window) {
        if (!home_.isValid()) return;
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const QByteArray refreshes = QByteArray::number(window / kPsEverySeconds + 1);
        const QByteArray homeVar = "HOME=" + QFile::encodeName(home_.path());
        const char* argv[] = {"/usr/bin/top",        "-b",   "-d", "15", "-n",
                              refreshes.constData(), nullptr};
        // Its own settings folder, so a person's toprc does not change what it reads.
        const char* env[] = {homeVar.constData(), "TERM=dumb", "LC_ALL=C", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, devNull, 1);
        posix_spawn_file_actions_adddup2(&actions, devNull, 2);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv),
                          const_cast<char**>(env)) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(devNull);
    }
    // Waits for its last refresh (a little after the window), then its CPU; 0 when it never ran.
    double finish() {
        if (pid_ <= 0) return 0;
        rusage u{};
        int status = 0;
        for (int i = 0; i < 300; ++i) {
            if (::wait4(pid_, &status, WNOHANG, &u) == pid_) {
                pid_ = -1;
                return seconds(u.ru_utime) + seconds(u.ru_stime);
            }
            QThread::msleep(100);
        }
        ::kill(pid_, SIGTERM);
        ::wait4(pid_, &status, 0, &u);
        pid_ = -1;
        return seconds(u.ru_utime) + seconds(u.ru_stime);
    }
    ~TopRunner() { finish(); }

private:
    QTemporaryDir home_;
    pid_t pid_ = -1;
};

// About ten new processes a second, each a `sleep 20` (with a unique argument of `argumentBytes`
// when asked), started and reaped on a thread of their own until stopped.
class Churn {
public:
    explicit Churn(size_t argumentBytes = 0) : bytes_(argumentBytes), thread_([this] { loop(); }) {}
    ~Churn() { stop(); }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        for (pid_t pid : alive_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : alive_)
            ::waitpid(pid, nullptr, 0);
        alive_.clear();
    }
    int started() const { return started_; }

private:
    void loop() {
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const std::string filler(bytes_, '0');
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            lock.unlock();
            for (int i = 0; i < 10; ++i) {
                // The sleep keeps its argument for its 20 s: "0.000…0<n>" adds nothing to the
                // time it sleeps, and no two are alike.
                std::string argument = "0";
                if (bytes_ > 0) {
                    const std::string unique = std::to_string(++started_);
                    argument = "0." + filler.substr(0, bytes_ - 2 - unique.size()) + unique;
                } else {
                    ++started_;
                }
                const char* argv[] = {
                    "/bin/sh",        "-c",   "exec /bin/sleep 20 \"$1\"", "churn",
                    argument.c_str(), nullptr};
                if (pid_t pid = spawn(argv, devNull); pid > 0) alive_.push_back(pid);
            }
            std::erase_if(alive_,
                          [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
            lock.lock();
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopped_; });
        }
        ::close(devNull);
    }

    const size_t bytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::vector<pid_t> alive_;
    int started_ = 0;
    std::thread thread_;
};

double residentMB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// CPU seconds of a process from its stat file: its own, and that of the children it waited for.
struct StatCpu {
    double self = 0;
    double children = 0;
};

std::optional<StatCpu> statCpu(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = f.readAll();
    // The name in parentheses may hold spaces; the fields are counted after its end.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    if (fields.size() < 15) return std::nullopt;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    // utime, stime, cutime and cstime are the 14th to 17th fields; the state is the third.
    return StatCpu{(fields[11].toDouble() + fields[12].toDouble()) / tick,
                   (fields[13].toDouble() + fields[14].toDouble()) / tick};
}

// One window of the real program beside top and ps.
struct Window {
    const char* what = "";
    double elapsed = 0;
    double programCpu = 0;
    double mainCpu = 0;
    double childrenCpu = 0;
    double psMedian = 0;
    int psRuns = 0;
    double topCpu = 0;
    double rssBefore = 0, rssAfter = 0; // MB
    int churned = 0;                    // processes the churn started in the window
};

struct ProgramRun {
    QString skipped; // why the run did not happen; empty when it did
    QString note;    // something worth knowing about a run that did happen
    std::vector<Window> windows;
};

// Measures `pid` over `window` seconds beside top and ps; false when it ended meanwhile.
bool measure(qint64 pid, int window, Window& w) {
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    const QString mainStat = QStringLiteral("/proc/%1/task/%1/stat").arg(pid);
    w.rssBefore = residentMB(pid);
    const auto before = statCpu(stat);
    const auto mainBefore = statCpu(mainStat);
    QElapsedTimer clock;
    clock.start();
    TopRunner top(window);
    PsRunner ps;
    QThread::sleep(window);
    ps.stop();
    w.elapsed = double(clock.elapsed()) / 1000.0;
    const auto after = statCpu(stat);
    const auto mainAfter = statCpu(mainStat);
    w.rssAfter = residentMB(pid);
    w.topCpu = top.finish();
    w.psMedian = ps.medianRun();
    w.psRuns = ps.runs();
    if (!before || !after || !mainBefore || !mainAfter) return false;
    w.programCpu = after->self - before->self;
    w.childrenCpu = after->children - before->children;
    w.mainCpu = mainAfter->self - mainBefore->self;
    return true;
}

// The real binary on a desktop of its own, as a person leaves it once it is set up.
ProgramRun runTheProgram(int window, int warmup) {
    ProgramRun run;
    DisplayRig rig;
    if (!rig.ready()) {
        run.skipped = rig.error();
        return run;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        run.skipped = QStringLiteral("no temporary home: ") + home.errorString();
        return run;
    }
    // The welcome was gone through, so nothing opens a window at start.
    platform::JsonFileDefaults(home.path() +
                               QStringLiteral("/.config/Tolvenor/app.tolvenor.mac.json"))
        .set(QStringLiteral("onboarding.completed.v1"), true);

    QProcess program;
    program.setProcessEnvironment(rig.environment(home.path()));
    // Started from the desktop it stands in the home folder, as the sleepers do.
    program.setWorkingDirectory(home.path());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(qEnvironmentVariable("TOLVENOR_IDLE_BINARY", QStringLiteral(TOLVENOR_BINARY)),
                  {});
    if (!program.waitForStarted(10000)) {
        run.skipped = QStringLiteral("the program did not start: ") + program.errorString();
        return run;
    }
    const qint64 pid = program.processId();
    if (!waitUntil([&] { return rig.trayIcon().has_value(); }, 30000))
        run.note = QStringLiteral("its icon never docked in the tray host");
    QThread::sleep(warmup);

    // Churn reaches its steady state (two hundred alive) after the 20 s a process lives.
    constexpr int kChurnSettle = 20;
    constexpr size_t kLongArgument = 100 * 1024;
    bool ok = true;
    {
        Window w;
        w.what = "idle";
        ok = ok && measure(pid, window, w);
        run.windows.push_back(w);
    }
    for (const auto& [what, bytes] : {std::pair<const char*, size_t>{"churn", 0},
                                      {"churn with 100 KB arguments", kLongArgument}}) {
        if (!ok) break;
        Churn churn(bytes);
        QThread::sleep(kChurnSettle);
        Window w;
        w.what = what;
        const int before = churn.started();
        ok = measure(pid, window, w);
        w.churned = churn.started() - before;
        churn.stop();
        run.windows.push_back(w);
    }

    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (!ok) run.skipped = QStringLiteral("the program ended during a window");
    return run;
}

} // namespace

int main(int argc, char** argv) {
    BenchSandbox sandbox;
    // Started from the desktop, the program and the sleepers stand in the home folder, not in
    // the checkout this benchmark was built in (which the program would examine with git). The
    // checkouts other programs on this computer work in still count.
    QDir::setCurrent(sandbox.folder.path());
    QApplication app(argc, argv);
    const int window = qEnvironmentVariableIntValue("TOLVENOR_IDLE_SECONDS") > 0
                           ? qEnvironmentVariableIntValue("TOLVENOR_IDLE_SECONDS")
                           : 60;

    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<pid_t> sleepers;
    sleepers.reserve(kSleepers);
    for (int i = 0; i < kSleepers; ++i) {
        const char* args[] = {"/bin/sleep", "3600", nullptr};
        if (pid_t pid = spawn(args, devNull); pid > 0) sleepers.push_back(pid);
    }

    auto model = std::make_unique<AppModel>();
    // The views as the program leaves them when nobody looks: built, followed, not on screen.
    auto tray = std::make_unique<TrayIcon>(*model);
    auto panel = std::make_unique<PanelController>(*model, tray.get());
    tray->show();
    auto main = std::make_unique<MainWindow>(*model, std::nullopt, PanelTab::now);
    auto settings = std::make_unique<SettingsWindow>(*model);
    // Start-up work (first readings, migrations) is not idle cost: the window opens after it.
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();

    const double selfBefore = cpuOf(RUSAGE_SELF);
    const double childrenBefore = cpuOf(RUSAGE_CHILDREN);
    const double mainBefore = threadCpu();
    QElapsedTimer clock;
    clock.start();
    PsRunner ps;
    QTimer::singleShot(window * 1000, &app, &QCoreApplication::quit);
    app.exec();
    ps.stop();
    const double elapsed = double(clock.elapsed()) / 1000.0;
    const double mainCpu = threadCpu() - mainBefore;
    // The ps runs are the program's own children too, and reading their output is the
    // reference's work: both are set apart.
    const double programCpu = cpuOf(RUSAGE_SELF) - selfBefore - ps.readerCpu();
    const double childrenCpu = cpuOf(RUSAGE_CHILDREN) - childrenBefore - ps.psCpu();
    const double pss = pssMB();
    const double psCpu = ps.psCpu();
    const int psRuns = ps.runs();
    const double psMedian = ps.medianRun();
    // Each reader of the table on its own, after the window.
    platform::ProcessTable& table = platform::ProcessTable::current();
    const auto pass = table.pass(0);
    const size_t processes = pass ? pass->processes.size() : 0;
    std::vector<int32_t> somePids;
    if (pass)
        for (size_t i = 0; i < pass->processes.size() && somePids.size() < 20; i += 50)
            somePids.push_back(pass->processes[i].pid);
    ProcessMonitor::CounterMap baseline = ProcessMonitor::snapshot({}, {}, 0).current;
    const double sampler =
        msOf([&] { baseline = ProcessMonitor::snapshot({}, baseline, 15).current; });
    // The watcher's look through the shared pass, once it has seen the processes before.
    const auto watcherMemo = AgentWatcher::makeScanMemo();
    const auto watcherScan = [&] {
        AgentWatcher::scan(table.pass(), AgentWatcher::defaultPatterns(), {}, ProcInfo::ownPID(),
                           watcherMemo.get());
    };
    watcherScan();
    const double listingShared = msOf(watcherScan);
    const double memoryShared = msOf([] { MemoryMonitor::readTopProcesses(5, {}); });
    Listening::scan(std::nullopt); // lays what the next calls keep
    const double listening = msOf([] { Listening::scan(std::nullopt); });
    const double commands = msOf([&] { Shell::commands(somePids); });
    const double psOnce = onePs() * 1e3;

    settings.reset();
    main.reset();
    panel.reset();
    tray.reset();
    model.reset();
    const int warmup = qEnvironmentVariableIntValue("TOLVENOR_IDLE_WARMUP") > 0
                           ? qEnvironmentVariableIntValue("TOLVENOR_IDLE_WARMUP")
                           : 45;
    const ProgramRun real = runTheProgram(window, warmup);
    for (pid_t pid : sleepers)
        ::kill(pid, SIGKILL);
    for (pid_t pid : sleepers)
        ::waitpid(pid, nullptr, 0);
    ::close(devNull);

    const double reference = psMedian * (elapsed / kPsEverySeconds);
    const double ratio = reference > 0 ? (programCpu + childrenCpu) / reference : 0;
    const double mainShare = programCpu > 0 ? mainCpu / programCpu : 0;
    std::printf("idle window %.0f s, %zu processes, panel, main window and settings built and "
                "hidden\n",
                elapsed, processes);
    std::printf("  program CPU        %8.1f ms\n", programCpu * 1e3);
    std::printf("  its main thread    %8.1f ms (%.0f %%)\n", mainCpu * 1e3, mainShare * 100);
    std::printf("  its children CPU   %8.1f ms\n", childrenCpu * 1e3);
    std::printf("  ps every %d s      %8.1f ms (%d runs, %.1f ms the median, %.1f ms the mean)\n",
                kPsEverySeconds, reference * 1e3, psRuns, psMedian * 1e3,
                psCpu / double(std::max(psRuns, 1)) * 1e3);
    std::printf("  PSS                %8.1f MB\n", pss);
    std::printf("per tick, CPU of each reader of the process table (one ps: %.1f ms):\n", psOnce);
    std::printf("  sampler (a new pass)               %7.2f ms\n", sampler);
    std::printf("  agent watcher scan (shared)        %7.2f ms\n", listingShared);
    std::printf("  memory top processes (shared)      %7.2f ms\n", memoryShared);
    std::printf("  listening ports                    %7.2f ms\n", listening);
    std::printf("  command lines of %zu processes      %7.2f ms\n", somePids.size(), commands);
    std::printf("idle CPU ratio of the model, program and children / ps every %d s: %.2f\n",
                kPsEverySeconds, ratio);
    std::printf("main thread share of the program's CPU: %.0f %% (goal <= 20 %%)\n",
                mainShare * 100);

    if (!real.skipped.isEmpty()) {
        std::printf("the program as a person runs it: skipped (%s)\n", qPrintable(real.skipped));
        return 0;
    }
    std::printf("the program as a person runs it: the binary on Xvfb with openbox and trayer, set "
                "up, every window closed, after %d s%s%s; each window beside top -d 15 and ps "
                "every %d s (their CPU depends on the machine's load as the program's does: a "
                "loaded machine makes all three dearer)\n",
                warmup, real.note.isEmpty() ? "" : "; ", qPrintable(real.note), kPsEverySeconds);
    for (const Window& w : real.windows) {
        const double psReference = w.psMedian * (w.elapsed / kPsEverySeconds);
        const double programAll = w.programCpu + w.childrenCpu;
        const double share = w.programCpu > 0 ? w.mainCpu / w.programCpu : 0;
        std::printf("%s, %.0f s%s:\n", w.what, w.elapsed,
                    w.churned ? qPrintable(QStringLiteral(" (%1 processes started)").arg(w.churned))
                              : "");
        std::printf("  program CPU        %8.1f ms (main thread %.1f ms, %.0f %%; children %.1f "
                    "ms)\n",
                    w.programCpu * 1e3, w.mainCpu * 1e3, share * 100, w.childrenCpu * 1e3);
        std::printf("  top -d 15          %8.1f ms\n", w.topCpu * 1e3);
        std::printf("  ps every %d s      %8.1f ms (%d runs, %.1f ms the median)\n",
                    kPsEverySeconds, psReference * 1e3, w.psRuns, w.psMedian * 1e3);
        std::printf("  resident memory    %8.1f MB -> %.1f MB\n", w.rssBefore, w.rssAfter);
        std::printf("  %s: program / top -d 15 %.2f (goal <= 1), program / ps %.2f, main "
                    "thread %.0f %% of the program (goal <= 20 %%)\n",
                    w.what, w.topCpu > 0 ? programAll / w.topCpu : 0.0,
                    psReference > 0 ? programAll / psReference : 0.0, share * 100);
    }
    return 0;
}
