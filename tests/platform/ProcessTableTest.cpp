#include "platform/linux/LinuxProcessTable.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unistd.h>

using platform::LinuxProcessTable;

namespace {

// A kernel thread this process can see, told by the flag the kernel sets on its stat line;
// none is visible in a PID namespace of its own or in most containers.
std::optional<int32_t> visibleKernelThread() {
    constexpr uint64_t kernelThread = 0x00200000; // PF_KTHREAD
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int32_t pid = entry.toInt(&ok);
        if (!ok || pid <= 0) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const auto parsed = LinuxProcessTable::parseStat(stat.readAll());
        if (parsed && (parsed->flags & kernelThread)) return pid;
    }
    return std::nullopt;
}

} // namespace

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
    for (const char* bad : {"", "42", "42 (x", "42 (x) S",
                            "42 (x) S notanumber 1 2 3 4 5 6 7 8 "
                            "9 10 11 12 13 14 15 16 17 18 19 20"}) {
        EXPECT_FALSE(LinuxProcessTable::parseStat(bad)) << bad;
    }
}

TEST(LinuxProcessTable, ListsOurselvesAndSkipsKernelThreads) {
    LinuxProcessTable table;
    auto pids = table.pids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), int32_t(getpid())), pids.end());
    if (const auto kernel = visibleKernelThread()) {
        EXPECT_EQ(std::find(pids.begin(), pids.end(), *kernel), pids.end()) << *kernel;
    }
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

TEST(LinuxProcessTable, DiskBytesAreReadAndWrittenOnly) {
    const QByteArray io = "rchar: 5000\nwchar: 6000\nsyscr: 7\nsyscw: 8\nread_bytes: 4096\n"
                          "write_bytes: 8192\ncancelled_write_bytes: 100000\n";
    EXPECT_EQ(LinuxProcessTable::parseDiskBytes(io), 4096u + 8192u);
    EXPECT_EQ(LinuxProcessTable::parseDiskBytes("garbage\nread_bytes: x\n"), 0u);
}

namespace {

const platform::ProcessReading* find(const std::vector<platform::ProcessReading>& all,
                                     int32_t pid) {
    for (const auto& r : all)
        if (r.pid == pid) return &r;
    return nullptr;
}

} // namespace

TEST(LinuxProcessTable, OnePassReadsWhatTheSingleCallsRead) {
    QTemporaryDir folder;
    const QString cwd = QFileInfo(folder.path()).canonicalFilePath();
    ChildProcess sleeper("/bin/sleep", {"30"}, cwd);
    ChildProcess busy("/bin/sh", {"-c", "while :; do :; done"}, cwd);
    ASSERT_TRUE(sleeper.started() && busy.started());
    LinuxProcessTable table;
    // Wait until both children run their own programs.
    for (int i = 0; i < 100; ++i) {
        auto a = table.executablePath(sleeper.pid()), b = table.executablePath(busy.pid());
        if (a && a->endsWith("/sleep") && b && !b->endsWith("tolvenor-tests")) break;
        ::usleep(50'000);
    }

    auto all = table.readAll(100000);
    ASSERT_TRUE(all);
    if (const auto kernel = visibleKernelThread()) {
        EXPECT_FALSE(find(*all, *kernel)) << *kernel;
    }
    const auto* r = find(*all, sleeper.pid());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, table.executablePath(sleeper.pid()));
    EXPECT_EQ(r->cwd, cwd);
    EXPECT_EQ(r->ppid, int32_t(getpid()));
    EXPECT_EQ(r->shortName, QStringLiteral("sleep"));
    ASSERT_TRUE(r->age);
    EXPECT_GT(*r->age, 0.0);
    EXPECT_LT(*r->age, 30.0);
    EXPECT_GT(r->usage.footprint, 0u);
    EXPECT_FALSE(r->usage.energyNj); // the package counter is not readable here

    // CPU time grows with the busy child, in nanoseconds (a loaded machine may take a while
    // to give it a tenth of a second).
    const auto* b = find(*all, busy.pid());
    ASSERT_TRUE(b);
    const uint64_t before = b->usage.cpuTimeNs;
    bool grew = false;
    for (int i = 0; i < 100 && !grew; ++i) {
        ::usleep(100'000);
        auto later = table.readAll(100000);
        ASSERT_TRUE(later);
        const auto* b2 = find(*later, busy.pid());
        ASSERT_TRUE(b2);
        grew = b2->usage.cpuTimeNs >= before + 100'000'000u;
    }
    EXPECT_TRUE(grew);

    // A process that is gone is not read at all.
    sleeper.killAndReap();
    auto after = table.readAll(100000);
    ASSERT_TRUE(after);
    EXPECT_FALSE(find(*after, r->pid));
}

TEST(LinuxProcessTable, TheKeptCommandLineFollowsAnExecOfTheSameProgram) {
    // A shell that, once told, becomes another shell: the same short name and start time.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("go");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString script = "read x < '" + fifo + "'; exec /bin/sh -c 'sleep 600' 'the second'";
    ChildProcess child("/bin/sh", {"-c", script, "", "a  b"});
    ASSERT_TRUE(child.started());
    LinuxProcessTable table;
    QStringList arguments;
    uint64_t stamp = 0;
    auto commandOf = [&]() -> QString {
        const auto all = table.readAll(100000);
        const auto* r = all ? find(*all, child.pid()) : nullptr;
        arguments = r && r->arguments ? *r->arguments : QStringList();
        stamp = r ? r->programStamp : 0;
        return r && r->command ? *r->command : QString();
    };
    // Until it waits on the FIFO, the child may still be on its way into the shell.
    for (int i = 0; i < 200 && stateOf(child.pid()) != 'S'; ++i)
        ::usleep(25'000);
    EXPECT_EQ(commandOf(), "/bin/sh -c " + script + "  a  b");
    // Beside the joined line, the arguments as the process has them: spaces and empty ones.
    EXPECT_EQ(arguments, (QStringList{"/bin/sh", "-c", script, "", "a  b"}));
    const uint64_t before = stamp;

    QFile go(fifo);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.write("\n");
    go.close();
    QString now;
    for (int i = 0; i < 200 && !now.endsWith("second"); ++i) {
        ::usleep(25'000);
        now = commandOf();
    }
    EXPECT_EQ(now, "/bin/sh -c sleep 600 the second");
    EXPECT_EQ(arguments, (QStringList{"/bin/sh", "-c", "sleep 600", "the second"}));
    // What a reader worked out from the first program does not hold for the second.
    EXPECT_NE(stamp, before);
}

TEST(LinuxProcessTable, ALongCommandLineIsCutBeforeTheArgumentItWouldSplitAndReadWholeOnAsk) {
    // A shell that waits, then becomes another program, with an argument that runs past the
    // first 4 KB and one more after it.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("go");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString script = "read x < '" + fifo + "'; exec /bin/sh -c 'sleep 600' second";
    const QString filler = QString(4000, u'x') + QStringLiteral("é") + QString(1000, u'y');
    ChildProcess child("/bin/sh", {"-c", script, filler, "ZqMainClass"});
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 200 && stateOf(child.pid()) != 'S'; ++i)
        ::usleep(25'000);
    LinuxProcessTable table;
    const auto all = table.readAll(100000);
    const auto* r = all ? find(*all, child.pid()) : nullptr;
    ASSERT_TRUE(r && r->arguments && r->command);
    EXPECT_TRUE(r->commandCut);
    EXPECT_EQ(*r->arguments, (QStringList{"/bin/sh", "-c", script, "…"}));
    EXPECT_EQ(*r->command, "/bin/sh -c " + script + " …");
    EXPECT_EQ(table.commandLine(child.pid()), *r->command);
    const uint64_t stamp = r->programStamp;

    platform::WholeCommand whole;
    ASSERT_TRUE(table.wholeCommand(child.pid(), stamp, whole, true));
    EXPECT_EQ(whole.arguments, (QStringList{"/bin/sh", "-c", script, filler, "ZqMainClass"}));
    EXPECT_EQ(whole.command, "/bin/sh -c " + script + " " + filler + " ZqMainClass");
    // Without its arguments, into the same room.
    ASSERT_TRUE(table.wholeCommand(child.pid(), stamp, whole));
    EXPECT_TRUE(whole.arguments.isEmpty());
    EXPECT_EQ(whole.command, "/bin/sh -c " + script + " " + filler + " ZqMainClass");
    EXPECT_FALSE(table.wholeCommand(child.pid(), stamp + 1, whole));

    // Another program under the pid since the pass: the stamped line is gone.
    QFile go(fifo);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.write("\n");
    go.close();
    for (int i = 0; i < 200 && !table.commandLine(child.pid()).value_or("").endsWith("second"); ++i)
        ::usleep(25'000);
    EXPECT_FALSE(table.wholeCommand(child.pid(), stamp, whole));
    const auto again = table.readAll(100000);
    const auto* now = again ? find(*again, child.pid()) : nullptr;
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->commandCut);
    EXPECT_EQ(now->command, "/bin/sh -c sleep 600 second");
}

TEST(LinuxProcessTable, WhatIsKeptOfALongLineEndsWhereAWordEnds) {
    // The line's first argument fills it up to `before`, so that the cut falls between `before`
    // and `after`; what is kept after that first argument.
    const auto kept = [](const QByteArray& before, const QByteArray& after) {
        constexpr qsizetype max = LinuxProcessTable::maxCommandBytes;
        QByteArray line = QByteArray(max - before.size() - 1, 'p') + '\0' + before + after;
        const QByteArray cut = LinuxProcessTable::cutCommandLine(line.left(max + 1));
        return cut.mid(cut.indexOf('\0') + 1);
    };
    const QByteArray mark = QStringLiteral("…").toUtf8();
    const QByteArray nul(1, '\0');
    struct Case {
        QByteArray before, after, kept;
    };
    const Case cases[] = {
        // A script handed to a shell keeps its whole words: never the start of a URL's
        // password, nor of a token.
        {"curl -s https://bob:SEKRET42xSEKR", "ET99@host/x", "curl -s " + mark},
        {"git push origin ghp_R8x2Lq9ZtY4wV", "b7NcK3mHs6PdJf1GaEu0Q5r", "git push origin " + mark},
        {"echo one\ntwo thr", "ee", "echo one\ntwo " + mark},
        // An argument of one word goes whole.
        {"ghp_R8x2Lq9ZtY4wV", "b7NcK3mHs6PdJf1GaEu0Q5r", mark},
        // The cut between two arguments, or right at the end of one: they stay whole.
        {"done" + nul, "next", "done" + nul + mark},
        {"done", nul + "next", "done" + nul + mark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kept(c.before, c.after), c.kept) << c.before.toStdString();
}

TEST(LinuxProcessTable, CommandColumnFromRawCommandLines) {
    EXPECT_EQ(LinuxProcessTable::commandText(QByteArray("node\0server.js\0--port\0", 22), "x"),
              QStringLiteral("node server.js --port"));
    EXPECT_EQ(LinuxProcessTable::commandText(QByteArray("sh\0-c\0echo a\nb\0", 16), "sh"),
              QStringLiteral("sh -c echo a b"));
    EXPECT_EQ(LinuxProcessTable::commandText(QByteArray(), QStringLiteral("kworker")),
              QStringLiteral("[kworker]"));
    EXPECT_EQ(LinuxProcessTable::commandText(QByteArray(), QStringLiteral("sh"), true),
              QStringLiteral("[sh] <defunct>"));
    EXPECT_EQ(LinuxProcessTable::commandText(QByteArray("caf\xc3\xa9", 5), "x"),
              QString::fromUtf8("caf\xc3\xa9"));
}

TEST(LinuxProcessTable, ArgumentListsFromRawCommandLines) {
    // Padding after a title a process wrote over its arguments is no argument.
    EXPECT_EQ(LinuxProcessTable::argumentList(QByteArray("npm exec x\0\0\0\0", 14)),
              QStringList{"npm exec x"});
    EXPECT_EQ(LinuxProcessTable::argumentList(QByteArray("a\0\0b\0", 5)),
              (QStringList{"a", "", "b"}));
    EXPECT_EQ(LinuxProcessTable::argumentList(QByteArray("no terminator")),
              QStringList{"no terminator"});
    EXPECT_TRUE(LinuxProcessTable::argumentList(QByteArray()).isEmpty());
    EXPECT_TRUE(LinuxProcessTable::argumentList(QByteArray("\0\0", 2)).isEmpty());
}

TEST(LinuxProcessTable, AFolderRenamedAboveAWaitingProcessIsSeenAtTheNextPass) {
    // A process that waits while the folder it stands in is renamed: it does not run at all,
    // yet its working folder changed. Its other readings are kept; its folder is not, nor its
    // owner, which the second pass reads from its stat file.
    QTemporaryDir folder;
    const QString base = QFileInfo(folder.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base + "/before"));
    const QString fifo = base + "/never";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ChildProcess child("/bin/sh", {"-c", "exec 3<>\"$0\"; read x <&3", fifo}, base + "/before");
    ASSERT_TRUE(child.started());
    LinuxProcessTable table;
    uint64_t stamp = 0;
    std::optional<uint32_t> owner;
    auto cwdOf = [&]() -> QString {
        const auto all = table.readAll(100000);
        const auto* r = all ? find(*all, child.pid()) : nullptr;
        stamp = r ? r->programStamp : 0;
        owner = r ? r->uid : std::nullopt;
        return r && r->cwd ? *r->cwd : QString();
    };
    // Until it waits on the FIFO, the shell runs.
    for (int i = 0; i < 200 && stateOf(child.pid()) != 'S'; ++i)
        ::usleep(25'000);
    ASSERT_EQ(cwdOf(), base + "/before");
    const uint64_t first = stamp;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(owner, uint32_t(::getuid()));

    ASSERT_TRUE(QDir().rename(base + "/before", base + "/after"));
    EXPECT_EQ(cwdOf(), base + "/after");
    EXPECT_EQ(stamp, first); // the same program, known from the last pass
    EXPECT_EQ(owner, uint32_t(::getuid()));
}

TEST(LinuxProcessTable, AProcessThatMovesToAnotherFolderIsSeenThereOnceItHasRun) {
    // A pass keeps the working folder of a process that has not run since the last one; a
    // process that changes folder runs to do it, and the next pass reads the new one.
    QTemporaryDir folder;
    const QString first = QFileInfo(folder.path()).canonicalFilePath() + "/first";
    const QString second = QFileInfo(folder.path()).canonicalFilePath() + "/second";
    const QString fifo = folder.filePath("go");
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ChildProcess child("/bin/sh", {"-c",
                                   "cd \"$1\"; read x < \"$3\"; cd \"$2\"; "
                                   "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; "
                                   "read x < \"$3\"",
                                   "mover", first, second, fifo});
    ASSERT_TRUE(child.started());
    LinuxProcessTable table;
    auto cwdOf = [&]() -> QString {
        const auto all = table.readAll(100000);
        const auto* r = all ? find(*all, child.pid()) : nullptr;
        return r && r->cwd ? *r->cwd : QString();
    };
    QString now;
    for (int i = 0; i < 200 && now != first; ++i) {
        ::usleep(25'000);
        now = cwdOf();
    }
    ASSERT_EQ(now, first);
    EXPECT_EQ(cwdOf(), first); // asleep: kept as it was

    QFile go(fifo);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.write("\n");
    go.close();
    for (int i = 0; i < 400 && now != second; ++i) {
        ::usleep(25'000);
        now = cwdOf();
    }
    EXPECT_EQ(now, second);
}

TEST(LinuxProcessTable, AProcessWhosePagesGrowShowsItsNewFootprint) {
    // A pass keeps the footprint of a process that has not run and holds as many pages as
    // before; one that took pages (in a moment too short to be charged CPU time, even) is
    // read again.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("go");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ChildProcess child("/usr/bin/python3", {"-c",
                                            "import sys\n"
                                            "f = open(sys.argv[1])\n"
                                            "f.readline()\n"
                                            "b = bytearray(64 << 20)\n"
                                            "b[::4096] = b'x' * len(b[::4096])\n"
                                            "f.readline()\n",
                                            fifo});
    ASSERT_TRUE(child.started());
    LinuxProcessTable table;
    auto footprintOf = [&]() -> uint64_t {
        const auto all = table.readAll(100000);
        const auto* r = all ? find(*all, child.pid()) : nullptr;
        return r ? r->usage.footprint : 0;
    };
    // Until it waits on the FIFO, python starts up.
    QFile go(fifo);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly)); // returns once python has opened it
    for (int i = 0; i < 200 && stateOf(child.pid()) != 'S'; ++i)
        ::usleep(25'000);
    const uint64_t before = footprintOf();
    ASSERT_GT(before, 0u);
    EXPECT_EQ(footprintOf(), before); // asleep: kept as it was

    go.write("\n");
    go.flush();
    uint64_t after = before;
    for (int i = 0; i < 400 && after < before + (32u << 20); ++i) {
        ::usleep(25'000);
        after = footprintOf();
    }
    EXPECT_GE(after, before + (32u << 20));
}

TEST(LinuxProcessTable, ReadsNoMoreThanTheLimit) {
    LinuxProcessTable table;
    auto some = table.readAll(3);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->size(), 3u);
}

TEST(PackageEnergy, SharesThePackageByCpuTime) {
    platform::PackageEnergy energy;
    // First reading: no interval yet, so nothing is charged.
    auto first = energy.account(1'000'000, 10'000, {{10, 1, 1000}, {11, 1, 5000}});
    EXPECT_EQ(first, (std::vector<uint64_t>{0, 0}));
    // 8000 nJ over 4000 busy ns: 2 nJ per CPU-ns. Process 10 used 1000 ns more, process 11
    // 3000 more; process 12 is new and is charged its whole time.
    auto second = energy.account(1'008'000, 14'000, {{10, 1, 2000}, {11, 1, 8000}, {12, 5, 500}});
    EXPECT_EQ(second, (std::vector<uint64_t>{2000, 6000, 1000}));
    auto third = energy.account(1'008'000, 15'000, {{10, 1, 2500}, {11, 9, 100}});
    // No energy spent: the rate is 0; the counter of 10 keeps what it had; 11 is a new
    // process under an old pid and starts over.
    EXPECT_EQ(third, (std::vector<uint64_t>{2000, 0}));
}
