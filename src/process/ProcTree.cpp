/*
 * Indexes the table by parent pid once, in the constructor, and answers child lists and
 * depth-first subtree walks from that index.
 */
#include "process/ProcTree.h"

#include <unordered_set>

ProcTree::ProcTree(std::map<int32_t, ProcRecord> table) : table_(std::move(table)) {
    // The map iterates by ascending pid, so each child list is filled in ascending order. A ppid
    // without its own record, such as 0, still gets a list.
    for (const auto& [pid, record] : table_) byParent_[record.ppid].push_back(pid);
}

std::vector<ProcRecord> ProcTree::children(int32_t pid) const {
    std::vector<ProcRecord> out;
    auto it = byParent_.find(pid);
    if (it == byParent_.end()) return out;
    // at cannot throw here, because every pid in byParent_ came from table_.
    for (int32_t child : it->second) out.push_back(table_.at(child));
    std::sort(out.begin(), out.end(),
              [](const ProcRecord& a, const ProcRecord& b) { return a.pid < b.pid; });
    return out;
}

std::vector<ProcRecord> ProcTree::family(int32_t root, const std::set<int32_t>& stoppingAt) const {
    std::vector<ProcRecord> out;
    std::unordered_set<int32_t> visited;
    std::vector<int32_t> stack{root};
    while (!stack.empty()) {
        const int32_t pid = stack.back();
        stack.pop_back();
        // This is tested before visited, so a skipped pid's children are never pushed.
        if (pid != root && stoppingAt.count(pid)) continue;
        // A cycle in a damaged table ends the walk rather than looping.
        if (!visited.insert(pid).second) break;
        if (auto rec = table_.find(pid); rec != table_.end()) out.push_back(rec->second);
        if (auto kids = byParent_.find(pid); kids != byParent_.end())
            for (int32_t child : kids->second) stack.push_back(child);
    }
    return out;
}
