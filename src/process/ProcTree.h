#pragma once
// A process table with its records grouped by parent pid.

#include "process/ProcRecord.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class ProcTree {
public:
    explicit ProcTree(std::map<int32_t, ProcRecord> table);

    // Records whose parent is `pid`, by pid ascending; empty when none.
    std::vector<ProcRecord> children(int32_t pid) const;

    // The process and its descendants, the root first and every process before its
    // descendants. A pid in `stoppingAt` (other than the root) is skipped with its subtree.
    // A pid without a record adds nothing itself, but its children are still walked.
    std::vector<ProcRecord> family(int32_t root, const std::set<int32_t>& stoppingAt = {}) const;

    const std::map<int32_t, ProcRecord>& table() const { return table_; }

private:
    std::map<int32_t, ProcRecord> table_;
    std::unordered_map<int32_t, std::vector<int32_t>> byParent_; // in table order
};
