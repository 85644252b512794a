#include "platform/linux/LinuxCommandRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <QElapsedTimer>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

int statusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void waitFor(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// What the child needs, all made before it exists: it shares this program's memory until it
// execs, so it may only make system calls and read these.
struct ChildSetup {
    const char* exe;
    char* const* argv;
    int out;
    int devNull;
    int failed; // carries exec's errno; closed unread when exec succeeds
    pid_t parent;
};

int child(void* arg) {
    const ChildSetup& setup = *static_cast<const ChildSetup*>(arg);
    // A group of its own lets a time-out end the program together with its children; the
    // death signal ends it when this program is killed before it can.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup.parent) ::_exit(127);
    ::dup2(setup.out, STDOUT_FILENO);
    ::dup2(setup.devNull, STDERR_FILENO);
    // The program's own handlers must never run here (they would act on its memory): every
    // caught signal goes back to its default while all are still blocked.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN &&
            current.sa_handler != SIG_DFL)
            ::sigaction(signal, &defaults, nullptr);
    }
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.exe, setup.argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(setup.failed, &error, sizeof error);
    ::_exit(127);
}

// Starts the child without copying this program's memory: a fork of a program this size costs
// milliseconds of page tables for every command, where the child only wants to exec. Like
// `vfork`, but on a stack of its own, and with every signal blocked until the child has put the
// handlers back to their defaults.
pid_t startChild(ChildSetup& setup) {
    constexpr size_t kStack = 64 * 1024;
    void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::clone(child, static_cast<char*>(stack) + kStack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::munmap(stack, kStack);
    return pid;
}

} // namespace

std::optional<CommandResult> LinuxCommandRunner::run(const QString& path, const QStringList& args,
                                                     int timeoutMs) {
    const QByteArray exe = path.toLocal8Bit();
    if (exe.isEmpty() || ::access(exe.constData(), X_OK) != 0) return std::nullopt;

    std::vector<QByteArray> argBytes;
    argBytes.push_back(exe);
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    int failed[2]; // carries exec's errno; closed unread when exec succeeds
    if (::pipe2(failed, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto closeAll = [&] {
        for (int fd : {fds[0], fds[1], failed[0], failed[1], devNull})
            if (fd >= 0) ::close(fd);
    };
    if (devNull < 0) {
        closeAll();
        return std::nullopt;
    }
    ChildSetup setup{exe.constData(), argv.data(), fds[1], devNull, failed[1], ::getpid()};

    pid_t pid = -1;
    {
        // Held across the start, so that `endAll` either comes first (and nothing starts) or
        // finds this child's group.
        std::lock_guard lock(mutex_);
        if (ending_) {
            closeAll();
            return std::nullopt;
        }
        pid = startChild(setup);
        if (pid > 0) {
            ::setpgid(pid, pid); // also here: whichever of the two runs first
            groups_.insert(pid);
        }
    }
    ::close(fds[1]);
    ::close(failed[1]);
    ::close(devNull);
    if (pid < 0) {
        ::close(fds[0]);
        ::close(failed[0]);
        return std::nullopt;
    }
    const auto forget = [this, pid] {
        std::lock_guard lock(mutex_);
        groups_.erase(pid);
    };
    int error = 0;
    ssize_t told = 0;
    while ((told = ::read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(failed[0]);
    if (told > 0) {
        ::close(fds[0]);
        int status = 0;
        waitFor(pid, &status);
        forget();
        return std::nullopt;
    }

    QElapsedTimer clock;
    clock.start();
    CommandResult result;
    bool timedOut = false;
    char buf[16384];
    for (;;) {
        qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int n = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) continue;
        ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (got == 0) break; // end of file: every writer closed its end
        result.output.append(buf, got);
    }
    ::close(fds[0]);

    int status = 0;
    if (timedOut) {
        ::kill(-pid, SIGKILL);
        waitFor(pid, &status);
        forget();
        return std::nullopt;
    }
    // The output is closed; give the program the rest of its time to exit.
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            forget();
            return std::nullopt;
        }
        if (clock.elapsed() >= timeoutMs) {
            ::kill(-pid, SIGKILL);
            waitFor(pid, &status);
            forget();
            return std::nullopt;
        }
        ::usleep(2000);
    }
    forget();
    // Ended by `endAll`: what it printed so far is not its answer.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        std::lock_guard lock(mutex_);
        if (ending_) return std::nullopt;
    }
    result.exitStatus = statusCode(status);
    return result;
}

void LinuxCommandRunner::endAll() {
    std::lock_guard lock(mutex_);
    ending_ = true;
    for (pid_t group : groups_)
        ::kill(-group, SIGKILL);
}

} // namespace platform
