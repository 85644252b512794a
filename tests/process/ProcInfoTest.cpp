/*
 * Checks the process readers against a real child started in a temporary folder, then again once
 * that child is killed and reaped, and checks what the test binary reports about its own pid and
 * names.
 */
#include "process/ProcInfo.h"

#include "platform/ProcessTable.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(ProcInfo, ReadsARealChildAndNothingOnceItIsReaped) {
    QTemporaryDir folder;
    // Canonical form, so a link in the temporary path cannot make an equal working folder compare
    // unequal.
    const QString cwd = QFileInfo(folder.path()).canonicalFilePath();
    ChildProcess child("/bin/sleep", {"30"}, cwd);
    ASSERT_TRUE(child.started());
    const int32_t pid = child.pid();

    // The resolved path: /bin is a link to /usr/bin on current Debian.
    EXPECT_EQ(ProcInfo::executablePath(pid), QFileInfo("/bin/sleep").canonicalFilePath());
    EXPECT_EQ(platform::ProcessTable::current().workingFolder(pid), cwd);
    EXPECT_EQ(ProcInfo::parent(pid), int32_t(getpid()));
    // Two reads must agree and fall within two minutes of now, so the start time is a fixed
    // property of the process.
    auto first = ProcInfo::startTime(pid);
    auto second = ProcInfo::startTime(pid);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_LE(qAbs(first->secsTo(QDateTime::currentDateTimeUtc())), 120);

    // After reaping, the pid no longer names a process, so each reader below answers empty.
    child.killAndReap();
    EXPECT_FALSE(ProcInfo::startTime(pid));
    EXPECT_FALSE(ProcInfo::parent(pid));
    EXPECT_FALSE(ProcInfo::executablePath(pid));
}

TEST(ProcInfo, OwnIdentity) {
    EXPECT_EQ(ProcInfo::ownPID(), int32_t(getpid()));
    const auto& names = ProcInfo::ownNames();
    EXPECT_TRUE(names.count("tolvenor-tests"));
    EXPECT_TRUE(names.count("Tolvenor"));
    EXPECT_LE(names.size(), 3u);
    EXPECT_TRUE(ProcInfo::appNames().empty());
}
