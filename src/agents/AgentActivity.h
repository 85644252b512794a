#pragma once
// When an agent that keeps no readable transcripts was last seen busy in a folder (a worktree
// root). The activity tracker writes it from measured use; the watcher reads it when no
// transcript answers. One shared instance; every access takes the lock.

#include <map>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QString>
#include <set>

class AgentActivity {
public:
    static AgentActivity& shared();

    // The stored date for exactly that folder string.
    std::optional<QDateTime> lastActive(const QString& folder) const;
    // Records a sighting: the agent was active in `folder` at `at`.
    void record(const QString& folder, const QDateTime& at);
    // Drops every folder that is not in `only`.
    void keep(const std::set<QString>& only);

    // Whole minutes since an agent last worked in `folder`: its newest transcript write, else
    // the shared instance's sighting; none when nothing is known.
    static std::optional<int> minutesSinceActive(const QString& folder, const QDateTime& now);

private:
    mutable std::mutex lock_;
    std::map<QString, QDateTime> lastActive_;
};
