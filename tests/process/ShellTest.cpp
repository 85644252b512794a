/*
 * Checks the Shell helpers that run an external program and read its output, and the lookup from
 * pids to command lines. A missing program, or JSON that is not an object, is expected to give an
 * empty optional, and a non-zero exit keeps stdout only when success is not required. The pid
 * lookups are run against real child processes and against a FakeCommandRunner installed
 * process-wide, which is uninstalled with nullptr at the end of that test. parseCommandLines is
 * fed ps-style text directly.
 */
#include "process/Shell.h"

#include "platform/fake/FakeCommandRunner.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Shell, RunMissingProgramGivesNothing) {
    // The path does not exist, so nothing starts; both helpers report no result rather than an
    // empty string.
    EXPECT_FALSE(Shell::run("/no/such/tool", {}));
    EXPECT_FALSE(Shell::json("/no/such/tool", {}));
}

TEST(Shell, FailingToolKeepsItsOutputUnlessSuccessIsRequired) {
    TempHome home;
    const QString script = home.write("tool.sh", "#!/bin/sh\necho printed\nexit 3\n");
    // Without the owner-execute bit the script cannot start, and the failure would look like a
    // missing program instead of a non-zero exit.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With false the exit status 3 is ignored and stdout comes back; with true the same exit gives
    // nothing.
    EXPECT_EQ(Shell::run(script, {}, false), QStringLiteral("printed\n"));
    EXPECT_FALSE(Shell::run(script, {}, true));
}

TEST(Shell, OutputIsDecodedWithInvalidBytesReplaced) {
    auto out = Shell::run("/usr/bin/printf", {"a\\377b"});
    ASSERT_TRUE(out);
    // printf turns the octal escape into one byte that is not valid UTF-8; decoding replaces it
    // with U+FFFD rather than dropping it or failing.
    EXPECT_EQ(*out, QStringLiteral("a\uFFFDb"));
}

TEST(Shell, JsonOnlyForAnObject) {
    EXPECT_EQ(Shell::json("/bin/echo", {R"({"a": 1})"})->value("a").toInt(), 1);
    EXPECT_FALSE(Shell::json("/bin/echo", {"[1, 2]"}));
    EXPECT_FALSE(Shell::json("/bin/echo", {"not json"}));
}

TEST(Shell, CommandsOfLiveAndDeadPids) {
    ChildProcess live("/bin/sleep", {"30"});
    ChildProcess dead("/bin/sleep", {"31"});
    const int32_t deadPid = dead.pid();
    // The pid is read before the kill so it names a process that is gone; reaping means no zombie
    // is left for ps to list.
    dead.killAndReap();

    // The dead pid is expected to be left out of the map, not listed with an empty command.
    auto map = Shell::commands({live.pid(), deadPid});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[live.pid()], QStringLiteral("/bin/sleep 30"));
}

TEST(Shell, CommandsOfNoPidsRunsNothing) {
    platform::FakeCommandRunner fake;
    platform::CommandRunner::install(&fake);
    EXPECT_TRUE(Shell::commands({}).empty());
    EXPECT_TRUE(Shell::commandsFromPs({}).empty());
    // An empty pid list returns before any command is launched, so the fake records no calls.
    EXPECT_TRUE(fake.calls().empty());

    // ps that cannot run gives an empty map.
    EXPECT_TRUE(Shell::commandsFromPs({1}).empty());
    ASSERT_EQ(fake.calls().size(), 1u);
    // The trailing "=" on each ps column suppresses its header line, so every output line is a pid
    // and its command.
    EXPECT_EQ(fake.calls()[0].args, (QStringList{"-o", "pid=,command=", "-p", "1"}));
    platform::CommandRunner::install(nullptr);
}

TEST(Shell, CommandLineParsing) {
    const QString out = "   12 /usr/bin/node  server.js \t\n"
                        "13\n"                 // only a pid
                        "abc /bin/x\n"         // not a number
                        "99999999999 /bin/y\n" // out of range
                        "\n"
                        " 14 first\n"
                        " 14 second\n"
                        "15 \n";
    // The pid is the first token after leading spaces, and the rest is trimmed at its ends but
    // keeps inner spaces. Lines with only a pid, a non-number, or a number beyond int32 are
    // dropped, while "15 " keeps an empty command. A repeated pid keeps its last line, which
    // leaves 12, 14 and 15.
    auto map = Shell::parseCommandLines(out);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map[12], QStringLiteral("/usr/bin/node  server.js"));
    EXPECT_EQ(map[14], QStringLiteral("second"));
    EXPECT_EQ(map[15], QString());
    EXPECT_FALSE(map.count(13));
}
