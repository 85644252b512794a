/*
 * Tests the process-wide AgentActivity store. record keeps the latest time given for each path,
 * keep drops every path it is not given, and record and lastActive calls from several threads
 * together lose no write.
 */
#include "agents/AgentActivity.h"

#include <gtest/gtest.h>
#include <thread>

TEST(AgentActivity, RecordReadAndKeep) {
    AgentActivity& a = AgentActivity::shared();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    EXPECT_FALSE(a.lastActive("/never/recorded"));
    a.record("/w/a", t);
    a.record("/w/b", t);
    // The second record moves /w/a to t+30, and the trailing-slash lookup finds nothing: paths are
    // matched exactly as written.
    a.record("/w/a", t.addSecs(30));
    EXPECT_EQ(a.lastActive("/w/a"), t.addSecs(30));
    EXPECT_FALSE(a.lastActive("/w/a/"));

    a.keep({"/w/b"});
    EXPECT_FALSE(a.lastActive("/w/a"));
    EXPECT_EQ(a.lastActive("/w/b"), t);
    // keep with an empty list clears every path, which also leaves the shared store empty for
    // other tests.
    a.keep({});
    EXPECT_FALSE(a.lastActive("/w/b"));
}

TEST(AgentActivity, SharedAcrossThreads) {
    AgentActivity& a = AgentActivity::shared();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 500; ++n) {
                a.record("/t/" + QString::number(i), t.addSecs(n));
                a.lastActive("/t/" + QString::number((i + 1) % 4));
            }
        });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.lastActive("/t/" + QString::number(i)), t.addSecs(499));
    // The store is shared by the whole test binary, so the test empties it before ending.
    a.keep({});
}
