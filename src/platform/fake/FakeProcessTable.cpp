#include "platform/fake/FakeProcessTable.h"

namespace platform {

void FakeProcessTable::put(int32_t pid, Process p) {
    std::lock_guard lock(mutex_);
    procs_[pid] = std::move(p);
    forgetPasses();
}

void FakeProcessTable::erase(int32_t pid) {
    std::lock_guard lock(mutex_);
    procs_.erase(pid);
    forgetPasses();
}

void FakeProcessTable::clear() {
    std::lock_guard lock(mutex_);
    procs_.clear();
    forgetPasses();
}

std::vector<int32_t> FakeProcessTable::pids() {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> out;
    for (const auto& [pid, _] : procs_) out.push_back(pid);
    return out;
}

std::optional<ProcessIdentity> FakeProcessTable::identity(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.identity;
}

std::optional<QString> FakeProcessTable::executablePath(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.path;
}

std::optional<QString> FakeProcessTable::workingFolder(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.cwd;
}

std::optional<ResourceUsage> FakeProcessTable::resourceUsage(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.usage;
}

std::optional<QString> FakeProcessTable::commandLine(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.command;
}

} // namespace platform
