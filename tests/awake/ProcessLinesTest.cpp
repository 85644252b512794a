/*
 * Checks how ProcessLines turns a process reading into text. escapeExecutable writes a space as
 * \040 and a backslash as \134 and replaces a newline with ?, so the executable stays one word.
 * executable falls back to the short name when the path is empty. line joins the escaped
 * executable and the raw command, using the bracketed short name when there is no command. An
 * empty reading yields an empty executable.
 */
#include "awake/ProcessLines.h"

#include "platform/ProcessTable.h"

#include <gtest/gtest.h>

TEST(ProcessLines, ExecutableStaysOneWordAndCommandOneLine) {
    EXPECT_EQ(ProcessLines::escapeExecutable(QStringLiteral("/usr/bin/node")),
              QStringLiteral("/usr/bin/node"));
    EXPECT_EQ(ProcessLines::escapeExecutable(QStringLiteral("/opt/My App/a\\b")),
              QStringLiteral("/opt/My\\040App/a\\134b"));
    EXPECT_EQ(ProcessLines::escapeExecutable(QStringLiteral("/tmp/x\ny")),
              QStringLiteral("/tmp/x?y"));

    platform::ProcessReading r;
    r.shortName = QStringLiteral("kworker");
    // Another user's process: no path, so the short name; no command line, so its name.
    EXPECT_EQ(ProcessLines::executable(r), QStringLiteral("kworker"));
    EXPECT_EQ(ProcessLines::line(r), QStringLiteral("kworker [kworker]"));
    r.path = QString();
    EXPECT_EQ(ProcessLines::executable(r), QStringLiteral("kworker"));
    r.path = QStringLiteral("/opt/My App/run");
    r.command = QStringLiteral("/opt/My App/run --x");
    EXPECT_EQ(ProcessLines::line(r), QStringLiteral("/opt/My\\040App/run /opt/My App/run --x"));
    EXPECT_TRUE(ProcessLines::executable(platform::ProcessReading{}).isEmpty());
}
