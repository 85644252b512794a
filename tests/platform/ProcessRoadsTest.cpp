// The readers of /proc against the tools they replace (ps, lsof), on real processes and real
// listening sockets; and the sharing of one pass over the table.

#include "platform/fake/FakeProcessTable.h"
#include "platform/linux/LinuxCommandLines.h"
#include "platform/linux/LinuxListeningSockets.h"
#include "platform/linux/LinuxProcessTable.h"
#include "process/Shell.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/TestListener.h"
#include "support/WaitUntil.h"
#include "workspace/Listening.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether this machine can bind the IPv6 loopback address.
bool hasIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Readable in a failure message.
std::map<int32_t, std::string> text(const std::map<int32_t, QString>& lines) {
    std::map<int32_t, std::string> out;
    for (const auto& [pid, line] : lines)
        out[pid] = line.toStdString();
    return out;
}

QString commOf(int32_t pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

TEST(ProcessRoads, CommandLinesMatchPs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString spaced = dir.path() + QStringLiteral("/long nap");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), spaced));
    // Arguments with spaces, an empty one, a control character and a long one.
    ChildProcess a(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
    ChildProcess b(spaced, {QStringLiteral("301")});
    ChildProcess c(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 302; true\n# a\ttab"),
                    QString(3000, u'x'), QString()});
    ASSERT_TRUE(a.started() && b.started() && c.started());
    ChildProcess gone(QStringLiteral("/bin/sleep"), {QStringLiteral("303")});
    const int32_t gonePid = gone.pid();
    gone.killAndReap();
    const std::vector<int32_t> pids{a.pid(), b.pid(), c.pid(), int32_t(::getpid()), 1, gonePid};

    // ps shows what a line holds as its locale lets it: without one (LANG unset) every byte
    // outside ASCII and every control character differently. The reader follows the UTF-8
    // lister, so ps is asked under a UTF-8 locale whatever the test runs under.
    const QByteArray savedLocale = qgetenv("LC_ALL");
    const bool hadLocale = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    const auto fromPs = text(Shell::commandsFromPs(pids));
    if (hadLocale)
        qputenv("LC_ALL", savedLocale);
    else
        qunsetenv("LC_ALL");
    ASSERT_EQ(fromPs.size(), 5u); // all but the one that is gone
    // One process at a time, then from a pass over the whole table.
    platform::LinuxCommandLines lines;
    EXPECT_EQ(text(lines.of(pids)), fromPs);
    platform::LinuxProcessTable table;
    platform::ProcessTable::install(&table);
    ASSERT_TRUE(table.pass(0));
    EXPECT_EQ(text(lines.known(pids)), fromPs);
    EXPECT_EQ(text(lines.of(pids)), fromPs);
    // What the pass keeps between passes is still what ps says on the next one.
    ASSERT_TRUE(table.pass(0));
    EXPECT_EQ(text(lines.known(pids)), fromPs);
    platform::ProcessTable::install(nullptr);
}

TEST(ProcessRoads, AZombieReadsAsPsShowsIt) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(0);
    ASSERT_TRUE(waitUntil([&] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(") Z ");
    }));
    const auto fromPs = text(Shell::commandsFromPs({pid}));
    ASSERT_EQ(fromPs.size(), 1u);
    platform::LinuxCommandLines lines;
    EXPECT_EQ(text(lines.of({pid})), fromPs);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessRoads, AnExecIsReadAgain) {
    // The command line is kept per process; a process that replaces its program is new.
    ChildProcess child(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("sleep 1; exec sleep 304")});
    ASSERT_TRUE(child.started());
    platform::LinuxProcessTable table;
    auto first = table.pass(0);
    ASSERT_TRUE(first && first->find(child.pid()));
    ASSERT_TRUE(waitUntil([&] { return commOf(child.pid()) == u"sleep"; }));
    auto second = table.pass(0);
    ASSERT_TRUE(second && second->find(child.pid()));
    EXPECT_EQ(second->find(child.pid())->command, "sleep 304");
    EXPECT_EQ(second->find(child.pid())->path, "/usr/bin/sleep");
}

TEST(ProcessRoads, ListenersMatchLsof) {
    TempHome home;
    QStringList addresses{"127.0.0.1", "0.0.0.0", "::"};
    if (hasIpv6Loopback()) addresses << "::1";
    // A server with a child server of its own on loopback.
    TestListener server(home.path(), addresses, {"127.0.0.1"});
    ASSERT_TRUE(server.ready());
    const std::vector<int32_t> pids{server.pid(), server.childPid()};

    platform::LinuxListeningSockets fromProc;
    Listening::LsofSockets fromLsof;
    const auto expected = fromLsof.listeners(pids);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(fromProc.listeners(pids), expected);
    EXPECT_EQ(Listening::collect(fromProc.listeners(pids)), Listening::scanWithLsof(pids));

    // Every listener of this user: ours among them, the same as lsof lists.
    auto onlyOurs = [&](std::vector<platform::Listener> all) {
        std::erase_if(all, [&](const platform::Listener& l) {
            return l.pid != server.pid() && l.pid != server.childPid();
        });
        return all;
    };
    EXPECT_EQ(onlyOurs(fromProc.listeners(std::nullopt)), expected);
    EXPECT_EQ(onlyOurs(fromLsof.listeners(std::nullopt)), expected);
}

TEST(ProcessRoads, ListenersFollowServersThatComeAndGo) {
    // What one call found is kept for the next: new servers, ended ones and a server that
    // starts listening late must still show as lsof shows them.
    TempHome home;
    platform::LinuxListeningSockets fromProc;
    Listening::LsofSockets fromLsof;
    auto first = std::make_unique<TestListener>(home.path());
    ASSERT_TRUE(first->ready());
    const int32_t firstPid = first->pid();
    auto ours = [&](std::vector<platform::Listener> all, std::vector<int32_t> pids) {
        std::erase_if(all, [&](const platform::Listener& l) {
            return std::find(pids.begin(), pids.end(), l.pid) == pids.end();
        });
        return all;
    };
    EXPECT_EQ(ours(fromProc.listeners(std::nullopt), {firstPid}),
              ours(fromLsof.listeners(std::nullopt), {firstPid}));

    TestListener second(home.path(), {"127.0.0.1", "0.0.0.0"});
    ASSERT_TRUE(second.ready());
    const std::vector<int32_t> both{firstPid, second.pid()};
    const auto withSecond = ours(fromLsof.listeners(std::nullopt), both);
    EXPECT_EQ(withSecond.size(), 3u);
    EXPECT_EQ(ours(fromProc.listeners(std::nullopt), both), withSecond);

    first.reset();
    const auto afterFirst = ours(fromProc.listeners(std::nullopt), both);
    EXPECT_EQ(afterFirst, ours(fromLsof.listeners(std::nullopt), both));
    EXPECT_EQ(afterFirst.size(), 2u);
}

TEST(ProcessRoads, SocketDiagnosticsNameTheListenersTheTablesName) {
    TempHome home;
    QStringList addresses{"127.0.0.1", "0.0.0.0", "::"};
    if (hasIpv6Loopback()) addresses << "::1";
    TestListener server(home.path(), addresses);
    ASSERT_TRUE(server.ready());
    const auto asked = platform::LinuxListeningSockets::askKernel();
    if (!asked) GTEST_SKIP() << "the kernel's socket diagnostics do not answer here";
    const auto tables = platform::LinuxListeningSockets::readTables();
    // Both name a socket alike (one that came or went between the two reads aside), and both
    // hold every socket of the server: IPv4 and IPv6, loopback and any address.
    std::multiset<std::pair<std::string, int>> ours;
    for (const auto& [inode, socket] : *asked) {
        if (const auto it = tables.find(inode); it != tables.end()) {
            EXPECT_EQ(socket.host, it->second.host) << inode;
            EXPECT_EQ(socket.port, it->second.port) << inode;
        }
        for (int port : server.ports())
            if (socket.port == port) ours.insert({socket.host.toStdString(), port});
    }
    std::multiset<std::pair<std::string, int>> expected;
    const std::vector<int> ports = server.ports();
    ASSERT_EQ(ports.size(), size_t(addresses.size()));
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString& a = addresses[i];
        const QString host = a == "0.0.0.0" || a == "::" ? "*"
                             : a.contains(':')           ? "[" + a + "]"
                                                         : a;
        expected.insert({host.toStdString(), ports[size_t(i)]});
    }
    EXPECT_EQ(ours, expected);
}

TEST(ProcessRoads, ListeningTablesAreParsed) {
    const QByteArray v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:0BB8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 111 1 0 100 0 0 10 0\n"
        "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 "
        "       0 222 1 0 100 0 0 10 0\n"
        "   2: 0100007F:0BB8 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000 "
        "       0 333 1 0 100 0 0 10 0\n" // connected, not listening
        "   3: garbage 0A\n"
        "   4: 0100007F:ZZZZ 00000000:0000 0A 0 0 0 1000 0 444\n";
    const auto four = platform::LinuxListeningSockets::parseTable(v4, false);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four.at(111).host, "127.0.0.1");
    EXPECT_EQ(four.at(111).port, 3000);
    EXPECT_EQ(four.at(222).host, "*");
    EXPECT_EQ(four.at(222).port, 8080);

    const QByteArray v6 =
        "  sl  local_address                         remote_address                        st\n"
        "   0: 00000000000000000000000001000000:0050 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 555 1\n"
        "   1: 00000000000000000000000000000000:0051 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 666 1\n"
        "   2: 0000000000000000FFFF00000100007F:0052 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 777 1\n";
    const auto six = platform::LinuxListeningSockets::parseTable(v6, true);
    ASSERT_EQ(six.size(), 3u);
    EXPECT_EQ(six.at(555).host, "[::1]");
    EXPECT_EQ(six.at(666).host, "*");
    EXPECT_EQ(six.at(777).host, "[::ffff:127.0.0.1]");
    EXPECT_EQ(six.at(777).port, 0x52);
}

TEST(ProcessTablePass, ReadersShareOnePassWhileItIsYoung) {
    platform::FakeProcessTable table;
    platform::FakeProcessTable::Process p;
    p.identity.shortName = "a";
    p.command = QStringLiteral("a --flag");
    table.put(10, p);
    EXPECT_FALSE(table.latest());

    const auto first = table.pass();
    ASSERT_TRUE(first);
    EXPECT_EQ(table.pass(), first); // young enough: the same pass
    EXPECT_EQ(table.latest(), first);
    ASSERT_TRUE(first->find(10));
    EXPECT_EQ(first->find(10)->command, "a --flag");
    EXPECT_FALSE(first->find(11));

    const auto fresh = table.pass(0); // a reader that needs the table as it is now
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(table.latest(), fresh);
    EXPECT_TRUE(first->find(10)); // a reader's pass stays whole after a newer one

    table.put(11, p); // a test's table that changes is read again by the next reader
    const auto changed = table.pass();
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->find(11));

    table.clear();
    EXPECT_FALSE(table.pass(0)); // nothing listed: no pass
}
