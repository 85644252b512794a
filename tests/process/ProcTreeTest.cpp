/*
 * Checks the parent-to-children index built from a pid-keyed table of records: child order,
 * depth-first family walks with pids to stop at, and that gaps and cycles in the parent links
 * still end the walk.
 */
#include "process/ProcTree.h"

#include <gtest/gtest.h>

namespace {

// Builds a table from pid/parent pairs; every record gets the same name, since only the links
// matter here.
std::map<int32_t, ProcRecord> table(std::initializer_list<std::pair<int32_t, int32_t>> pidParent) {
    std::map<int32_t, ProcRecord> t;
    for (auto [pid, ppid] : pidParent) {
        ProcRecord r;
        r.pid = pid;
        r.ppid = ppid;
        r.name = QStringLiteral("p");
        t[pid] = r;
    }
    return t;
}

std::vector<int32_t> pids(const std::vector<ProcRecord>& records) {
    std::vector<int32_t> out;
    for (const auto& r : records) out.push_back(r.pid);
    return out;
}

} // namespace

TEST(ProcTree, ChildrenByPidAscending) {
    ProcTree tree(table({{10, 1}, {30, 10}, {20, 10}, {40, 20}}));
    EXPECT_EQ(pids(tree.children(10)), (std::vector<int32_t>{20, 30}));
    // A pid with no children, or with no record at all, gives an empty list.
    EXPECT_TRUE(tree.children(99).empty());
}

TEST(ProcTree, FamilyWalksDepthFirstAndStopsAtTheGivenPids) {
    // 10 -> {20 -> {40}, 30 -> {50}}; the last pushed child is visited first.
    ProcTree tree(table({{10, 1}, {20, 10}, {30, 10}, {40, 20}, {50, 30}}));
    EXPECT_EQ(pids(tree.family(10)), (std::vector<int32_t>{10, 30, 50, 20, 40}));
    // Excluding 30 drops its whole branch, 50 included; excluding the root itself on the next line
    // changes nothing, so the walk still yields its start.
    EXPECT_EQ(pids(tree.family(10, {30})), (std::vector<int32_t>{10, 20, 40}));
    EXPECT_EQ(pids(tree.family(10, {10})), (std::vector<int32_t>{10, 30, 50, 20, 40}));
    EXPECT_EQ(pids(tree.family(40)), (std::vector<int32_t>{40}));
}

TEST(ProcTree, MissingRecordsAndCyclesNeverHang) {
    // 7 has no record but its child 8 does; 100 and 101 name each other as parents.
    ProcTree tree(table({{8, 7}, {100, 101}, {101, 100}}));
    // The unrecorded 7 is not yielded itself, but its recorded child is; in the cycle 100 and 101
    // each come out once.
    EXPECT_EQ(pids(tree.family(7)), (std::vector<int32_t>{8}));
    EXPECT_EQ(pids(tree.family(100)), (std::vector<int32_t>{100, 101}));
}
