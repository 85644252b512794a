#include "process/ProcTree.h"

#include <gtest/gtest.h>

namespace {

ProcRecord rec(int32_t pid, int32_t ppid) {
    ProcRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.name = QString::number(pid);
    return r;
}

std::vector<int32_t> pids(const std::vector<ProcRecord>& records) {
    std::vector<int32_t> out;
    for (const ProcRecord& r : records) out.push_back(r.pid);
    return out;
}

// 1 -> 10 -> (100, 101 -> 1010), 1 -> 11; 20 is unrelated.
const std::vector<ProcRecord> kSample{rec(1, 0),   rec(10, 1),   rec(11, 1),  rec(100, 10),
                                      rec(101, 10), rec(1010, 101), rec(20, 0)};

} // namespace

TEST(ProcTree, FamilyIsDepthFirstLastChildFirst) {
    ProcTree tree(kSample);
    EXPECT_EQ(pids(tree.family(1, {})), (std::vector<int32_t>{1, 11, 10, 101, 1010, 100}));
    EXPECT_EQ(pids(tree.family(20, {})), (std::vector<int32_t>{20}));
    EXPECT_TRUE(tree.family(999, {}).empty());
}

TEST(ProcTree, StopSetCutsSubtreesButNeverTheRoot) {
    ProcTree tree(kSample);
    EXPECT_EQ(pids(tree.family(1, {101})), (std::vector<int32_t>{1, 11, 10, 100}));
    EXPECT_EQ(pids(tree.family(10, {10})), (std::vector<int32_t>{10, 101, 1010, 100}));
}

TEST(ProcTree, PidWithoutRecordIsWalkedThrough) {
    // 5 has no record of its own but has children in the sample.
    ProcTree tree(std::vector<ProcRecord>{rec(50, 5), rec(51, 5)});
    EXPECT_EQ(pids(tree.family(5, {})), (std::vector<int32_t>{51, 50}));
}

TEST(ProcTree, LoopingParentLinksEndTheWalk) {
    ProcTree tree(std::vector<ProcRecord>{rec(7, 8), rec(8, 7)});
    EXPECT_EQ(pids(tree.family(7, {})), (std::vector<int32_t>{7, 8}));
}

TEST(ProcTree, FromAMapTheChildrenComeInPidOrder) {
    std::map<int32_t, ProcRecord> records;
    for (const ProcRecord& r : kSample) records[r.pid] = r;
    EXPECT_EQ(pids(ProcTree(records).family(1, {})),
              (std::vector<int32_t>{1, 11, 10, 101, 1010, 100}));
}
