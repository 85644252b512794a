/*
 * Tests AssertionMirror::workloadHolders against a fake or the real process table. It takes the
 * pids that a fake reports as holding sleep assertions, checks them against the process table and
 * returns named holders. The tests expect it to drop other users' processes, system paths,
 * unreadable or vanished pids and the excluded pid. They expect one entry per pid, sorted by name.
 * Keep-awake wrappers are reported under the process that started them, unless that parent is
 * init, a service manager or unreadable.
 */
#include "awake/AssertionMirror.h"

#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSleepHolders.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

using AssertionMirror::Holder;
using platform::FakeProcessTable;
using platform::FakeSleepHolders;

namespace {

// Installs the fakes into process-wide slots and clears both on destruction, so no later test sees
// a dangling pointer. The fake table is installed only on request; otherwise the real one is read.
struct HoldersFixture {
    HoldersFixture() { platform::SleepHolders::install(&holders); }
    ~HoldersFixture() {
        platform::SleepHolders::install(nullptr);
        platform::ProcessTable::install(nullptr);
    }
    void useFakeTable() { platform::ProcessTable::install(&table); }
    // Defaults make an entry a user process whose parent is init. A null path leaves the path
    // empty, standing for an unreadable executable.
    void put(int32_t pid, const char* path, int32_t ppid = 1, uint32_t uid = ::getuid()) {
        FakeProcessTable::Process p;
        p.identity.ppid = ppid;
        p.identity.uid = uid;
        if (path) p.path = QString::fromUtf8(path);
        table.put(pid, p);
    }
    FakeSleepHolders holders;
    FakeProcessTable table;
};

} // namespace

TEST(AssertionMirror, HoldersAreUserProcessesOnceSortedByName) {
    HoldersFixture f;
    f.useFakeTable();
    const uint32_t me = ::getuid();
    f.put(100, "/home/o/bin/render");
    f.put(101, "/home/o/bin/other-user", 1, me + 1);
    f.put(102, "/usr/sbin/daemon");
    f.put(103, "/usr/libexec/helper");
    f.put(104, "/sbin/agetty");
    f.put(105, "/usr/bin/ffmpeg");
    f.put(106, "/Applications/Zed.app/Contents/MacOS/zed");
    f.put(107, nullptr);                // path unreadable
    f.put(108, "/home/o/bin/render");   // a second render: equal name, its own pid
    f.put(109, "/home/o/bin/ours");     // the excluded pid
    f.put(110, "/home/o/bin/vanished"); // no identity to check the user with
    // Erasing after put leaves pid 110 reported as a holder but absent from the table.
    f.table.erase(110);
    // Pid 100 appears twice here yet once in the result.
    f.holders.set({108, 100, 101, 102, 103, 104, 105, 106, 107, 109, 110, 100});

    // The name comparison is case-sensitive, so "Zed" sorts before "ffmpeg". The two equal
    // "render" names keep the order 108, 100 in which the holders were given.
    const std::vector<Holder> expected = {
        {106, "Zed"}, {105, "ffmpeg"}, {108, "render"}, {100, "render"}};
    EXPECT_EQ(AssertionMirror::workloadHolders(109), expected);
    EXPECT_EQ(f.holders.queries(), 1);
}

TEST(AssertionMirror, KeepAwakeWrappersStandForWhatStartedThem) {
    HoldersFixture f;
    f.useFakeTable();
    const uint32_t me = ::getuid();
    f.put(200, "/bin/zsh", 1);
    f.put(201, "/usr/bin/caffeinate", 200);              // from a terminal
    f.put(202, "/usr/bin/caffeinate", 200);              // a second one, same shell: one holder
    f.put(203, "/usr/bin/caffeinate", 1);                // orphan of init
    f.put(300, "/usr/lib/systemd/systemd", 1);           // the user's service manager
    f.put(204, "/usr/bin/systemd-inhibit", 300);         // adopted by it
    f.put(205, "/usr/bin/systemd-inhibit", 206, me + 1); // parent unreadable, other user
    f.put(207, "/usr/sbin/systemd-inhibit", 200);        // a system path does not matter
    f.holders.set({201, 202, 203, 204, 205, 207});

    // The two wrappers started by zsh collapse into one zsh holder. 203, 204 and 205 keep the
    // wrapper's name, 205 even though it belongs to another user.
    const std::vector<Holder> expected = {
        {203, "caffeinate"}, {204, "systemd-inhibit"}, {205, "systemd-inhibit"}, {200, "zsh"}};
    EXPECT_EQ(AssertionMirror::workloadHolders(0), expected);
}

TEST(AssertionMirror, EmptyWhenNothingHolds) {
    HoldersFixture f;
    f.useFakeTable();
    f.put(100, "/home/o/bin/render");
    EXPECT_TRUE(AssertionMirror::workloadHolders(0).empty());
}

TEST(AssertionMirror, RealProcessesReadFromProc) {
    HoldersFixture f; // the real process table
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wrapper = dir.path() + QStringLiteral("/caffeinate");
    // A copy of sleep named caffeinate counts as a wrapper, so it is reported as its parent, this
    // process.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), wrapper));
    ChildProcess caffeinate(wrapper, {QStringLiteral("60")});
    ChildProcess plain(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(caffeinate.started() && plain.started());
    f.holders.set({caffeinate.pid(), plain.pid()});

    // The wrapper is named after this test program, its parent; the plain one after itself.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const std::vector<Holder> expected = {{int32_t(plain.pid()), QStringLiteral("sleep")},
                                          {int32_t(::getpid()), QFileInfo(self).fileName()}};
    EXPECT_EQ(AssertionMirror::workloadHolders(0), expected); // "sleep" < "tolvenor-tests"
}
