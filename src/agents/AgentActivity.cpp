/*
 * Keeps each folder's last sighting under one lock, and turns a transcript write or, failing that,
 * a sighting into whole minutes since an agent last worked there.
 */
#include "agents/AgentActivity.h"

#include "agents/AgentCatalog.h"

#include <algorithm>
#include <limits>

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

std::optional<int> AgentActivity::minutesSinceActive(const QString& folder, const QDateTime& now) {
    // A transcript write wins even over a newer sighting; the sighting is read only when no store
    // has a write.
    std::optional<QDateTime> last = AgentCatalog::lastSessionWrite(folder);
    if (!last) last = AgentActivity::shared().lastActive(folder);
    if (!last) return std::nullopt;
    const qint64 seconds = last->secsTo(now);
    // A date at or after `now` counts as zero minutes.
    if (seconds <= 0) return 0;
    return int(std::min<qint64>(seconds / 60, std::numeric_limits<int>::max()));
}
