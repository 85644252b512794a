// The whole program's cost while it sits idle: its services run for a fixed window on a
// machine with a thousand extra sleeping processes, with its views built and hidden as a person
// leaves them (the tray icon, the closed panel, a main window and a settings window that are
// not on screen), and the CPU that the program and the programs it starts use is set against
// one `ps -e -o pid,ppid,rss,times,comm,args` every 15 seconds over the same window, in the same
// run. The main thread's share of the program's own CPU says how much of it the views and the
// services' main-thread work take. Then each service that reads the process table, once, on its
// own: its CPU per tick.
//
// TOLVENOR_IDLE_SECONDS sets the window (default 60).

#include "app/AppModel.h"
#include "BenchSandbox.h"
#include "machine/MemoryMonitor.h"
#include "platform/linux/LinuxProcessListing.h"
#include "platform/ProcessTable.h"
#include "process/ProcessMonitor.h"
#include "process/Shell.h"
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
    double readerCpu() const { return readerCpu_; }

private:
    void loop() {
        const double start = threadCpu();
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            lock.unlock();
            psCpu_ += onePs();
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
    int runs_ = 0;
    double readerCpu_ = 0;
    std::thread thread_;
};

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
    const double listingShared = msOf([] { platform::LinuxProcessListing().listing(); });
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
    for (pid_t pid : sleepers)
        ::kill(pid, SIGKILL);
    for (pid_t pid : sleepers)
        ::waitpid(pid, nullptr, 0);
    ::close(devNull);

    const double reference = psCpu / double(std::max(psRuns, 1)) * (elapsed / kPsEverySeconds);
    const double ratio = reference > 0 ? (programCpu + childrenCpu) / reference : 0;
    const double mainShare = programCpu > 0 ? mainCpu / programCpu : 0;
    std::printf("idle window %.0f s, %zu processes, panel, main window and settings built and "
                "hidden\n",
                elapsed, processes);
    std::printf("  program CPU        %8.1f ms\n", programCpu * 1e3);
    std::printf("  its main thread    %8.1f ms (%.0f %%)\n", mainCpu * 1e3, mainShare * 100);
    std::printf("  its children CPU   %8.1f ms\n", childrenCpu * 1e3);
    std::printf("  ps every %d s      %8.1f ms (%d runs, %.1f ms each)\n", kPsEverySeconds,
                reference * 1e3, psRuns, psCpu / double(std::max(psRuns, 1)) * 1e3);
    std::printf("  PSS                %8.1f MB\n", pss);
    std::printf("per tick, CPU of each reader of the process table (one ps: %.1f ms):\n", psOnce);
    std::printf("  sampler (a new pass)               %7.2f ms\n", sampler);
    std::printf("  agent watcher listing (shared)     %7.2f ms\n", listingShared);
    std::printf("  memory top processes (shared)      %7.2f ms\n", memoryShared);
    std::printf("  listening ports                    %7.2f ms\n", listening);
    std::printf("  command lines of %zu processes      %7.2f ms\n", somePids.size(), commands);
    std::printf("idle CPU ratio, program and children / ps every %d s: %.2f (goal <= 0.6)\n",
                kPsEverySeconds, ratio);
    std::printf("main thread share of the program's CPU: %.0f %% (goal <= 25 %%)\n",
                mainShare * 100);
    return 0;
}
