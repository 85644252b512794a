#pragma once
// The workspace scanner: what runs in the developer's checkouts. The process sampler owns it
// and calls its two refreshes after every reading; each returns at once and does its work only
// when its own interval has passed.

#include "process/ProcRecord.h"
#include "process/Workload.h"
#include "workspace/BackgroundService.h"
#include "workspace/DevServer.h"

#include <map>
#include <QDateTime>
#include <QObject>
#include <vector>

class AgentScanner : public QObject {
    Q_OBJECT
public:
    explicit AgentScanner(QObject* parent = nullptr);

    // The git status of the worktrees named by the workloads' roots, at most once a minute.
    void refreshRepos(const std::vector<Workload>& workloads, const QDateTime& now);
    // Worktree details, dev servers, background services and the like, at most every 30 s.
    void refreshDetails(const std::vector<Workload>& workloads,
                        const std::map<int32_t, ProcRecord>& records, const QDateTime& now);

    // When the details were last refreshed; the distant past makes the next call run at once.
    QDateTime lastDetailRefresh() const { return lastDetailRefresh_; }
    void setLastDetailRefresh(const QDateTime& when);

    const std::vector<DevServer>& devServers() const { return devServers_; }
    const std::vector<BackgroundService>& backgroundServices() const { return backgroundServices_; }

    // The date before every other: a refresh time set to it is always due.
    static QDateTime distantPast();

signals:
    void lastDetailRefreshChanged();
    void devServersChanged();
    void backgroundServicesChanged();

private:
    QDateTime lastRepoRefresh_;
    QDateTime lastDetailRefresh_;
    std::vector<DevServer> devServers_;
    std::vector<BackgroundService> backgroundServices_;
};
