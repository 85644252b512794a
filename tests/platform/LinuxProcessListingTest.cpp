#include "platform/linux/LinuxProcessListing.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

using platform::LinuxProcessListing;

namespace {

// The listing's line of `pid`, without the pid; empty when it is not listed.
QString lineOf(const QString& listing, qint64 pid) {
    const QString prefix = QString::number(pid) + u' ';
    for (const QString& line : listing.split(u'\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size());
    return {};
}

} // namespace

TEST(LinuxProcessListing, ExecutableStaysOneWordAndCommandOneLine) {
    EXPECT_EQ(LinuxProcessListing::escapeExecutable(QStringLiteral("/usr/bin/node")),
              QStringLiteral("/usr/bin/node"));
    EXPECT_EQ(LinuxProcessListing::escapeExecutable(QStringLiteral("/opt/My App/a\\b")),
              QStringLiteral("/opt/My\\040App/a\\134b"));
    EXPECT_EQ(LinuxProcessListing::escapeExecutable(QStringLiteral("/tmp/x\ny")),
              QStringLiteral("/tmp/x?y"));

    EXPECT_EQ(LinuxProcessListing::commandText(QByteArray("node\0server.js\0--port\0", 22), "x"),
              QStringLiteral("node server.js --port"));
    EXPECT_EQ(LinuxProcessListing::commandText(QByteArray("sh\0-c\0echo a\nb\0", 16), "sh"),
              QStringLiteral("sh -c echo a b"));
    EXPECT_EQ(LinuxProcessListing::commandText(QByteArray(), QStringLiteral("kworker")),
              QStringLiteral("[kworker]"));
    EXPECT_EQ(LinuxProcessListing::commandText(QByteArray("caf\xc3\xa9", 5), "x"),
              QString::fromUtf8("caf\xc3\xa9"));
}

TEST(LinuxProcessListing, ListsARealChildWithItsPathAndArguments) {
    // A copy of sleep under a name with a space, so the executable column shows its escape.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QStringLiteral("/long nap");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    ChildProcess child(exe, {QStringLiteral("4242.17")});
    ASSERT_TRUE(child.started());

    // The listing takes the shared pass; the sampler's pass of this moment includes the child.
    ASSERT_TRUE(platform::ProcessTable::current().pass(0));
    LinuxProcessListing listing;
    const auto text = listing.listing();
    ASSERT_TRUE(text.has_value());
    const QString line = lineOf(*text, child.pid());
    const QString escaped = dir.path() + QStringLiteral("/long\\040nap");
    EXPECT_EQ(line, escaped + u' ' + exe + QStringLiteral(" 4242.17"));
    EXPECT_FALSE(lineOf(*text, ::getpid()).isEmpty());
}
