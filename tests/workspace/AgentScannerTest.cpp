#include "workspace/AgentScanner.h"

#include <gtest/gtest.h>

TEST(AgentScanner, RefreshesRunWhenDueAndAtOnceAfterAReset) {
    AgentScanner scanner;
    EXPECT_EQ(scanner.lastDetailRefresh(), AgentScanner::distantPast());
    EXPECT_TRUE(scanner.devServers().empty());
    EXPECT_TRUE(scanner.backgroundServices().empty());

    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    scanner.refreshDetails({}, {}, t0); // the first one runs at once
    EXPECT_EQ(scanner.lastDetailRefresh(), t0);
    scanner.refreshDetails({}, {}, t0.addSecs(29));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0);
    scanner.refreshDetails({}, {}, t0.addSecs(30));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0.addSecs(30));

    int changes = 0;
    QObject::connect(&scanner, &AgentScanner::lastDetailRefreshChanged, [&] { ++changes; });
    scanner.setLastDetailRefresh(AgentScanner::distantPast());
    scanner.setLastDetailRefresh(AgentScanner::distantPast());
    EXPECT_EQ(changes, 1);
    scanner.refreshDetails({}, {}, t0.addSecs(31));
    EXPECT_EQ(scanner.lastDetailRefresh(), t0.addSecs(31));
}
