#include "platform/linux/LinuxCommandRunner.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pthread.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::LinuxCommandRunner;

TEST(CommandRunner, ReadsOutputAndExitStatus) {
    LinuxCommandRunner runner;
    auto r = runner.run("/bin/sh", {"-c", "printf 'a b'; echo oops >&2; exit 4"}, 10'000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, QByteArray("a b")); // standard error goes nowhere
    EXPECT_EQ(r->exitStatus, 4);
}

TEST(CommandRunner, ArgumentsAreNeverShellText) {
    LinuxCommandRunner runner;
    auto r = runner.run("/bin/echo", {"$(id)", "; rm -rf x", "'q'"}, 10'000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, QByteArray("$(id) ; rm -rf x 'q'\n"));
}

TEST(CommandRunner, MissingOrNonExecutableProgramGivesNothing) {
    LinuxCommandRunner runner;
    EXPECT_FALSE(runner.run("/nonexistent/tool", {}, 10'000));
    EXPECT_FALSE(runner.run("/etc/hostname", {}, 10'000));
    EXPECT_FALSE(runner.run("", {}, 10'000));
}

namespace {
volatile sig_atomic_t handledHere = 0;
void noteSignal(int) {
    handledHere = 1;
}
} // namespace

TEST(CommandRunner, TheChildStartsWithDefaultSignalsWhateverThisProgramDoes) {
    // This program ignores one signal, catches another and blocks a third on the calling
    // thread; the command gets every one of them at its default, and the program's handler
    // never runs on the command's behalf.
    struct sigaction ignore {}, catcher {}, oldPipe {}, oldTerm {};
    ignore.sa_handler = SIG_IGN;
    catcher.sa_handler = noteSignal;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    ::sigaction(SIGTERM, &catcher, &oldTerm);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);

    LinuxCommandRunner runner;
    const struct {
        const char* signal;
        int status;
    } cases[] = {{"PIPE", 128 + SIGPIPE}, {"TERM", 128 + SIGTERM}, {"USR1", 128 + SIGUSR1}};
    for (const auto& c : cases) {
        auto r = runner.run("/bin/sh", {"-c", QStringLiteral("kill -%1 $$; echo survived").arg(c.signal)},
                            10'000);
        ASSERT_TRUE(r) << c.signal;
        EXPECT_EQ(r->exitStatus, c.status) << c.signal;
        EXPECT_EQ(r->output, QByteArray()) << c.signal;
    }
    EXPECT_EQ(handledHere, 0);

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
}

TEST(CommandRunner, LargeOutputIsReadWhole) {
    LinuxCommandRunner runner;
    auto r = runner.run("/bin/sh", {"-c", "head -c 1000000 /dev/zero"}, 10'000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output.size(), 1'000'000);
}

TEST(CommandRunner, HungProgramAndItsChildrenAreEndedAtTheLimit) {
    LinuxCommandRunner runner;
    QElapsedTimer t;
    t.start();
    // The background sleep keeps the output open after the shell exits; the limit must end
    // the whole group rather than wait for it.
    EXPECT_FALSE(runner.run("/bin/sh", {"-c", "sleep 30 & echo started; sleep 30"}, 300));
    EXPECT_LT(t.elapsed(), 10'000);
}

namespace {

// Whether a process is gone (or only a zombie waiting for a parent that is not us).
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        ::usleep(10'000);
    }
    return true;
}

pid_t pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return pid_t(f.readAll().trimmed().toInt());
}

} // namespace

TEST(CommandRunner, AChildDiesWithTheProgramThatStartedIt) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // The program that runs the tool is killed outright: nothing of its own can end the tool.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        LinuxCommandRunner runner;
        runner.run("/bin/sh", {"-c", "echo $$ > '" + pidFile + "'; exec sleep 60"}, 60'000);
        ::_exit(0);
    }
    ASSERT_TRUE(waitFor([&] { return pidIn(pidFile) > 0; }, 10'000));
    const pid_t tool = pidIn(pidFile);
    ASSERT_FALSE(ended(tool));
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    EXPECT_TRUE(waitFor([&] { return ended(tool); }, 10'000));
    ::kill(tool, SIGKILL); // nothing left behind if the test failed
}

TEST(CommandRunner, EndingAllEndsEveryGroupAndStartsNothingMore) {
    LinuxCommandRunner runner;
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    std::optional<std::optional<platform::CommandResult>> answer;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        answer =
            runner.run("/bin/sh", {"-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, 60'000);
    });
    ASSERT_TRUE(waitFor([&] { return pidIn(pidFile) > 0; }, 10'000));
    const pid_t grandchild = pidIn(pidFile);
    runner.endAll();
    worker.join();
    EXPECT_LT(clock.elapsed(), 10'000);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer); // cut short: no answer
    EXPECT_TRUE(waitFor([&] { return ended(grandchild); }, 10'000));
    EXPECT_FALSE(runner.run("/bin/echo", {"late"}, 10'000));
}
