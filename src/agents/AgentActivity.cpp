#include "agents/AgentActivity.h"

AgentActivity& AgentActivity::shared() {
    static AgentActivity instance;
    return instance;
}

std::optional<QDateTime> AgentActivity::lastActive(const QString& folder) const {
    std::lock_guard guard(lock_);
    auto it = lastActive_.find(folder);
    if (it == lastActive_.end()) return std::nullopt;
    return it->second;
}

void AgentActivity::record(const QString& folder, const QDateTime& at) {
    std::lock_guard guard(lock_);
    lastActive_[folder] = at;
}

void AgentActivity::keep(const std::set<QString>& only) {
    std::lock_guard guard(lock_);
    std::erase_if(lastActive_, [&](const auto& entry) { return !only.count(entry.first); });
}
