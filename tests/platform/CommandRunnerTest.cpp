#include "platform/linux/LinuxCommandRunner.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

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
