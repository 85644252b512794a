#include "workspace/AgentScanner.h"

namespace {

constexpr qint64 kRepoInterval = 60;   // seconds
constexpr qint64 kDetailInterval = 30; // seconds

} // namespace

AgentScanner::AgentScanner(QObject* parent)
    : QObject(parent), lastRepoRefresh_(distantPast()), lastDetailRefresh_(distantPast()) {}

QDateTime AgentScanner::distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

void AgentScanner::setLastDetailRefresh(const QDateTime& when) {
    if (lastDetailRefresh_ == when) return;
    lastDetailRefresh_ = when;
    emit lastDetailRefreshChanged();
}

void AgentScanner::refreshRepos(const std::vector<Workload>& workloads, const QDateTime& now) {
    if (lastRepoRefresh_.secsTo(now) < kRepoInterval) return;
    lastRepoRefresh_ = now;
    // Reading the worktrees' git status is not written yet: for now a due refresh only moves
    // the clock, and no status is published.
    Q_UNUSED(workloads);
}

void AgentScanner::refreshDetails(const std::vector<Workload>& workloads,
                                  const std::map<int32_t, ProcRecord>& records,
                                  const QDateTime& now) {
    if (lastDetailRefresh_.secsTo(now) < kDetailInterval) return;
    setLastDetailRefresh(now);
    // Gathering worktree details, dev servers, background services, devices and addresses is
    // not written yet: for now a due refresh only moves the clock, and the lists stay empty.
    Q_UNUSED(workloads);
    Q_UNUSED(records);
}
