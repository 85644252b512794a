#include "workspace/ServerHistory.h"

#include "platform/fake/FakeProcessTable.h"
#include "support/TestListener.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QThread>

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

DevServer server(int32_t pid, double gb, double cpu = 0) {
    DevServer s;
    s.pid = pid;
    s.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
    s.gb = gb;
    s.cpu = cpu;
    return s;
}

// A process table that knows no process, so nothing reads as paused unless a test says so.
struct QuietTable {
    platform::FakeProcessTable table;
    QuietTable() { platform::ProcessTable::install(&table); }
    ~QuietTable() { platform::ProcessTable::install(nullptr); }
};

} // namespace

TEST(ServerHistory, KeyIsPidAndShortestStartTime) {
    DevServer s;
    s.pid = 4242;
    s.startedAt = QDateTime::fromMSecsSinceEpoch(12'250, Qt::UTC);
    EXPECT_EQ(ServerHistory::key(s), "4242-12.25");
    s.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(ServerHistory::key(s), "4242-1700000000.0");
    s.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    EXPECT_EQ(ServerHistory::key(s), "4242-1700000000.123");
    s.startedAt.reset();
    EXPECT_EQ(ServerHistory::key(s), "4242-0.0");
}

TEST(ServerHistory, MemoryAtTheStartOfTheWindow) {
    QuietTable quiet;
    ServerHistory history;
    std::map<int, DevServer> at; // annotated server by second
    for (int t = 0; t <= 3930; t += 30)
        at[t] = history.annotate({server(7, 1.0 + t / 30 * 0.01)}, kStart.addSecs(t))[0];

    EXPECT_FALSE(at[0].gbWas || at[0].gbWasMin || at[0].busyMin || at[0].paused);
    EXPECT_FALSE(at[1170].gbWas);
    EXPECT_DOUBLE_EQ(*at[1200].gbWas, 1.0);
    EXPECT_EQ(at[1200].gbWasMin, 20);
    EXPECT_EQ(at[1230].gbWasMin, 20); // rounded toward zero
    EXPECT_EQ(at[3900].gbWasMin, 65); // 3900 s old: still kept
    EXPECT_DOUBLE_EQ(*at[3900].gbWas, 1.0);
    // At 3930 s the first sample is 3930 s old and gone; the one from 30 s takes its place.
    EXPECT_DOUBLE_EQ(*at[3930].gbWas, 1.01);
    EXPECT_EQ(at[3930].gbWasMin, 65);
}

TEST(ServerHistory, BusyRuns) {
    QuietTable quiet;
    auto run = [](std::vector<double> cpus) {
        ServerHistory history;
        DevServer last;
        for (size_t i = 0; i < cpus.size(); ++i)
            last = history.annotate({server(9, 1, cpus[i])}, kStart.addSecs(qint64(i) * 30))[0];
        return last.busyMin;
    };
    EXPECT_EQ(run({40, 120, 130, 150}), 1); // the run starts at 120, 60 s before now
    EXPECT_FALSE(run({40, 120, 130, 90}));  // newest below a full core: no run
    EXPECT_FALSE(run({40, 130, 150}));      // 30 s of run is not a minute
    EXPECT_FALSE(run({100}));
    EXPECT_EQ(run({100, 100, 100, 100, 100, 100, 100, 100, 100}), 4); // 240 s
    EXPECT_EQ(run({200, 50, 100, 100, 100}), 1);
}

TEST(ServerHistory, ForgetsServersThatLeftAndReusedPids) {
    QuietTable quiet;
    ServerHistory history;
    DevServer a = server(1, 1.0), b = server(2, 1.0);
    history.annotate({a, b}, kStart);
    EXPECT_EQ(history.size(), 2u);
    history.annotate({a}, kStart.addSecs(30));
    EXPECT_EQ(history.size(), 1u); // b's samples are dropped
    auto again = history.annotate({a, b}, kStart.addSecs(1500));
    EXPECT_TRUE(again[0].gbWas);
    EXPECT_FALSE(again[1].gbWas); // b came back: its history starts over

    // The same pid with a new start time is another process.
    DevServer restarted = a;
    restarted.startedAt = a.startedAt->addSecs(100);
    auto fresh = history.annotate({restarted}, kStart.addSecs(1530));
    EXPECT_FALSE(fresh[0].gbWas);
    EXPECT_EQ(history.size(), 1u);
}

TEST(ServerHistory, PausedFromTheProcessTable) {
    QuietTable quiet;
    platform::FakeProcessTable::Process p;
    p.identity.stopped = true;
    quiet.table.put(3, p);
    ServerHistory history;
    auto out = history.annotate({server(3, 1), server(4, 1)}, kStart);
    EXPECT_TRUE(out[0].paused);
    EXPECT_FALSE(out[1].paused); // gone from the table
}

TEST(ServerHistory, RealSigstopIsPaused) {
    QTemporaryDir folder;
    TestListener listener(folder.path());
    ASSERT_TRUE(listener.ready());
    ServerHistory history;
    DevServer s = server(listener.pid(), 1);
    EXPECT_FALSE(history.annotate({s}, kStart)[0].paused);

    ASSERT_EQ(::kill(listener.pid(), SIGSTOP), 0);
    bool paused = false;
    for (int i = 0; i < 200 && !paused; ++i) {
        paused = history.annotate({s}, kStart)[0].paused;
        if (!paused) QThread::msleep(5);
    }
    EXPECT_TRUE(paused);
    ::kill(listener.pid(), SIGCONT);
    bool resumed = false;
    for (int i = 0; i < 200 && !resumed; ++i) {
        resumed = !history.annotate({s}, kStart)[0].paused;
        if (!resumed) QThread::msleep(5);
    }
    EXPECT_TRUE(resumed);
}
