#include "platform/linux/LinuxProcessListing.h"

#include "awake/ProcessLines.h"
#include "platform/ProcessTable.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

using platform::LinuxProcessListing;

TEST(LinuxProcessListing, GivesTheSharedPassWithARealChildsPathAndArguments) {
    // A copy of sleep under a name with a space, so the executable shows its escape.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + QStringLiteral("/long nap");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    ChildProcess child(exe, {QStringLiteral("4242.17")});
    ASSERT_TRUE(child.started());

    // The listing takes the shared pass; the sampler's pass of this moment includes the child.
    const auto fresh = platform::ProcessTable::current().pass(0);
    ASSERT_TRUE(fresh);
    const auto pass = LinuxProcessListing().pass();
    EXPECT_EQ(pass, fresh);
    ASSERT_TRUE(pass->find(child.pid()));
    EXPECT_EQ(ProcessLines::line(*pass->find(child.pid())),
              dir.path() + QStringLiteral("/long\\040nap ") + exe + QStringLiteral(" 4242.17"));
    EXPECT_TRUE(pass->find(::getpid()));
}
