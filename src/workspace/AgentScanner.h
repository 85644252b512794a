#pragma once
// The workspace scanner: the program's picture of the developer's checkouts. It decides when to
// look and at which folders, runs the gatherers off the main thread, and publishes what they
// found here, on the main thread. The process sampler owns it and calls its two refreshes after
// every reading; each returns at once and starts its work only when its own interval has
// passed (repositories every 60 s, details every 30 s or at once when forced).

#include "process/ProcRecord.h"
#include "process/Workload.h"
#include "workspace/BackgroundService.h"
#include "workspace/CheckoutKey.h"
#include "workspace/DevServer.h"
#include "workspace/ServerHistory.h"
#include "workspace/WorktreeDetail.h"
#include "workspace/WorktreeGit.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <vector>

class AgentScanner : public QObject {
    Q_OBJECT
public:
    // What one detail refresh gathers off the main thread.
    struct Details {
        std::map<QString, WorktreeDetail> worktreeDetails;
        std::vector<DevServer> devServers;
        std::vector<BackgroundService> backgroundServices;
        std::map<QString, QString> addresses;
        std::map<int, QString> httpsLinks;
    };

    explicit AgentScanner(QObject* parent = nullptr);

    // The git status of the repositories behind linked worktrees and main-checkout dev
    // servers, and the dirty counts of the other checkouts that host dev servers.
    void refreshRepos(const std::vector<Workload>& workloads, const QDateTime& now);
    // Worktree details, dev servers, background services and devices, addresses, HTTPS links.
    // The table is shared with the refresh, not copied; none is an empty table.
    void refreshDetails(const std::vector<Workload>& workloads,
                        std::shared_ptr<const std::map<int32_t, ProcRecord>> records,
                        const QDateTime& now);

    // The root folder of a checkout: a repository's own folder for "main", else a dev server's
    // checkout root, else a worktree workload whose root folder has that name.
    std::optional<QString> checkoutRoot(const CheckoutKey& key,
                                        const std::vector<Workload>& workloads) const;

    // Ascending by repository folder.
    const std::vector<WorktreeGit::RepoStatus>& repos() const { return repos_; }
    // By workload key ("wt:<title>").
    const std::map<QString, WorktreeDetail>& worktreeDetails() const { return worktreeDetails_; }
    // With their history fields filled in.
    const std::vector<DevServer>& devServers() const { return devServers_; }
    // True for good once the first detail refresh has published.
    bool devScanDone() const { return devScanDone_; }
    // Background services, then booted simulators and emulators.
    const std::vector<BackgroundService>& backgroundServices() const { return backgroundServices_; }
    // "lan", "ts", "tsName".
    const std::map<QString, QString>& addresses() const { return addresses_; }
    // Tailscale HTTPS link by local port.
    const std::map<int, QString>& httpsLinks() const { return httpsLinks_; }
    // Changed-file lines of the checkouts other than "main" that host dev servers; only
    // counts above zero.
    const std::map<CheckoutKey, int>& checkoutDirty() const { return checkoutDirty_; }

    // When the details were last refreshed; the distant past makes the next call run at once.
    QDateTime lastDetailRefresh() const { return lastDetailRefresh_; }
    void setLastDetailRefresh(const QDateTime& when);

signals:
    void reposChanged();
    void worktreeDetailsChanged();
    void devServersChanged();
    void devScanDoneChanged();
    void backgroundServicesChanged();
    void addressesChanged();
    void httpsLinksChanged();
    void checkoutDirtyChanged();
    void lastDetailRefreshChanged();

private:
    friend struct AgentScannerProbe; // tests set the published state and slow the gathering

    using DetailGatherer = std::function<Details(const std::map<QString, std::vector<int32_t>>&,
                                                 const std::map<int32_t, ProcRecord>&)>;

    static Details gatherDetails(const std::map<QString, std::vector<int32_t>>& pidsByKey,
                                 const std::map<int32_t, ProcRecord>& records);

    void publishRepos(quint64 generation, std::vector<WorktreeGit::RepoStatus> repos,
                      std::map<CheckoutKey, int> dirty);
    void publishDetails(quint64 generation, Details details);
    void setRepos(std::vector<WorktreeGit::RepoStatus> repos);
    void setCheckoutDirty(std::map<CheckoutKey, int> dirty);

    std::vector<WorktreeGit::RepoStatus> repos_;
    std::map<QString, WorktreeDetail> worktreeDetails_;
    std::vector<DevServer> devServers_;
    bool devScanDone_ = false;
    std::vector<BackgroundService> backgroundServices_;
    std::map<QString, QString> addresses_;
    std::map<int, QString> httpsLinks_;
    std::map<CheckoutKey, int> checkoutDirty_;
    QDateTime lastRepoRefresh_;
    QDateTime lastDetailRefresh_;
    ServerHistory serverHistory_;

    // Refreshes may overlap (a forced one while a slow one still runs). Each is numbered when
    // it starts, and a result older than the one already published is dropped, so a slow
    // earlier refresh never brings back what a later one has seen gone.
    quint64 repoGeneration_ = 0;
    quint64 repoPublished_ = 0;
    quint64 detailGeneration_ = 0;
    quint64 detailPublished_ = 0;
    DetailGatherer detailGatherer_;
};
