#include "process/ProcTree.h"

#include <unordered_set>

ProcTree::ProcTree(const std::map<int32_t, ProcRecord>& records) {
    for (const auto& [pid, record] : records) add(record);
}

ProcTree::ProcTree(const std::vector<ProcRecord>& records) {
    for (const ProcRecord& record : records) add(record);
}

void ProcTree::add(const ProcRecord& record) {
    // A later record of the same pid replaces the earlier one without listing it twice.
    if (byPid_.insert_or_assign(record.pid, record).second)
        children_[record.ppid].push_back(record.pid);
}

std::vector<ProcRecord> ProcTree::family(int32_t pid, const std::set<int32_t>& stop) const {
    std::vector<ProcRecord> out;
    std::vector<int32_t> stack{pid};
    std::unordered_set<int32_t> visited;
    while (!stack.empty()) {
        const int32_t q = stack.back();
        stack.pop_back();
        // Meeting a pid twice means the sample's parent links loop; stop rather than go round.
        if (!visited.insert(q).second) break;
        if (q != pid && stop.count(q)) continue;
        if (auto it = byPid_.find(q); it != byPid_.end()) out.push_back(it->second);
        if (auto it = children_.find(q); it != children_.end())
            stack.insert(stack.end(), it->second.begin(), it->second.end());
    }
    return out;
}
