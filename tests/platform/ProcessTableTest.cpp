#include "platform/linux/LinuxProcessTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

using platform::LinuxProcessTable;

TEST(LinuxProcessTable, ParsesStatWithAwkwardNames) {
    // A name holding spaces and a closing parenthesis must not shift the fields.
    QByteArray line = "42 (a) b (c)) S 7 42 42 0 -1 4194560 1 0 0 0 11 22 0 0 20 0 1 0 "
                      "12345 1000 100 0 0 0 0 0 0 0 0 0 0 0 0 17 3 0 0";
    auto st = LinuxProcessTable::parseStat(line);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->comm, QStringLiteral("a) b (c)"));
    EXPECT_EQ(st->state, 'S');
    EXPECT_EQ(st->ppid, 7);
    EXPECT_EQ(st->utime, 11u);
    EXPECT_EQ(st->stime, 22u);
    EXPECT_EQ(st->starttime, 12345u);
}

TEST(LinuxProcessTable, MalformedStatGivesNothing) {
    for (const char* bad : {"", "42", "42 (x", "42 (x) S", "42 (x) S notanumber 1 2 3 4 5 6 7 8 "
                                                          "9 10 11 12 13 14 15 16 17 18 19 20"}) {
        EXPECT_FALSE(LinuxProcessTable::parseStat(bad)) << bad;
    }
}

TEST(LinuxProcessTable, ListsOurselvesAndSkipsKernelThreads) {
    LinuxProcessTable table;
    auto pids = table.pids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), int32_t(getpid())), pids.end());
    EXPECT_EQ(std::find(pids.begin(), pids.end(), 2), pids.end()); // kthreadd
    auto usage = table.resourceUsage(getpid());
    ASSERT_TRUE(usage);
    EXPECT_GT(usage->footprint, 0u);
    EXPECT_FALSE(usage->energyNj);
}

TEST(LinuxProcessTable, UnreadableOrInvalidPidsGiveNothing) {
    LinuxProcessTable table;
    for (int32_t pid : {0, -1, 999'999'999}) {
        EXPECT_FALSE(table.identity(pid));
        EXPECT_FALSE(table.executablePath(pid));
        EXPECT_FALSE(table.workingFolder(pid));
        EXPECT_FALSE(table.resourceUsage(pid));
    }
}
