#include "platform/linux/LinuxCommandRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <QElapsedTimer>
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

    // Everything the child needs is made before it exists: between fork and exec it may only
    // make system calls.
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
    const pid_t parent = ::getpid();

    pid_t pid = -1;
    {
        // Held across the fork, so that `endAll` either comes first (and nothing starts) or
        // finds this child's group.
        std::lock_guard lock(mutex_);
        if (ending_) {
            closeAll();
            return std::nullopt;
        }
        pid = ::fork();
        if (pid == 0) {
            // A group of its own lets a time-out end the program together with its children;
            // the death signal ends it when this program is killed before it can.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            sigemptyset(&defaults.sa_mask);
            for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
                ::sigaction(signal, &defaults, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(exe.constData(), argv.data(), environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t told = ::write(failed[1], &error, sizeof error);
            ::_exit(127);
        }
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
