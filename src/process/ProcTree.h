#pragma once
// One process sample seen as a tree: the records by pid and grouped by parent pid.

#include "process/ProcRecord.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class ProcTree {
public:
    explicit ProcTree(const std::map<int32_t, ProcRecord>& records);
    // Children keep the order of `records`.
    explicit ProcTree(const std::vector<ProcRecord>& records);

    // The records of `pid` and its descendants, `pid` first and every process before its
    // descendants (depth first, the last child's branch first). A pid in `stop` other than
    // `pid` itself is left out with everything below it; a pid without a record is still
    // walked through.
    std::vector<ProcRecord> family(int32_t pid, const std::set<int32_t>& stop) const;

private:
    void add(const ProcRecord& record);

    std::unordered_map<int32_t, ProcRecord> byPid_;
    std::unordered_map<int32_t, std::vector<int32_t>> children_;
};
