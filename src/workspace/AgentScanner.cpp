#include "workspace/AgentScanner.h"

#include "platform/DistantPast.h"
#include "workspace/BackgroundServices.h"
#include "workspace/DevServers.h"
#include "workspace/Git.h"
#include "workspace/MacAddresses.h"
#include "workspace/VirtualDevices.h"
#include "workspace/WorktreeLocator.h"
#include "workspace/WorktreeProcesses.h"

#include "platform/OffMainThread.h"
#include "platform/ShownText.h"

#include <memory>
#include <set>
#include <utility>

namespace {

constexpr qint64 kRepoIntervalMs = 60'000;
constexpr qint64 kDetailIntervalMs = 30'000;
// Below the live readings and the person's own requests.
constexpr int kUtilityPriority = OffMainThread::utility;

const QString kMain = QStringLiteral("main");

// Runs `work` on the shared pool and hands its result to `publish` on the main thread, unless
// the scanner is gone by then.
template <typename Work, typename Publish>
void offMainThread(AgentScanner* scanner, Work work, Publish publish) {
    OffMainThread::run(scanner, kUtilityPriority, std::move(work), std::move(publish));
}

QString lastComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// The phone asks by the name it was shown, which has lost its direction controls; a name asked
// for as it is still matches.
bool namedAs(const QString& name, const QString& asked) {
    return name == asked || ShownText::clean(name) == asked;
}
bool namedAs(const std::optional<QString>& name, const QString& asked) {
    return name && namedAs(*name, asked);
}

} // namespace

AgentScanner::AgentScanner(QObject* parent)
    : QObject(parent), lastRepoRefresh_(distantPast()), lastDetailRefresh_(distantPast()) {}

void AgentScanner::setLastDetailRefresh(const QDateTime& when) {
    if (lastDetailRefresh_ == when) return;
    lastDetailRefresh_ = when;
    emit lastDetailRefreshChanged();
}

void AgentScanner::refreshRepos(const std::vector<Workload>& workloads, const QDateTime& now) {
    if (lastRepoRefresh_.msecsTo(now) < kRepoIntervalMs) return;

    // The repositories behind linked worktrees (a main checkout alone is not examined) and
    // behind dev servers on a main checkout; ascending by folder.
    std::set<QString> folders;
    const QDateTime clock = QDateTime::currentDateTimeUtc();
    for (const Workload& w : workloads) {
        if (!w.root) continue;
        const auto place = WorktreeLocator::shared().resolve(*w.root, clock);
        if (place && place->kind == WorktreeLocator::Place::Kind::linked)
            folders.insert(place->repo);
    }
    // The other checkouts that host dev servers get a dirty count; each (key, root) once.
    std::set<std::pair<CheckoutKey, QString>> checkouts;
    for (const DevServer& s : devServers_) {
        if (!s.root) continue;
        if (s.checkout == kMain)
            folders.insert(*s.root);
        else
            checkouts.insert(
                {CheckoutKey{s.project.value_or(QString()), s.checkout.value_or(QString())},
                 *s.root});
    }

    if (folders.empty() && checkouts.empty()) {
        // Nothing to look at: empty at once, and look again on the next tick. A refresh still
        // running must not fill the lists again afterwards.
        repoPublished_ = ++repoGeneration_;
        setRepos({});
        setCheckoutDirty({});
        return;
    }

    lastRepoRefresh_ = now;
    const quint64 generation = ++repoGeneration_;
    struct Found {
        std::vector<WorktreeGit::RepoStatus> repos;
        std::map<CheckoutKey, int> dirty;
    };
    offMainThread(
        this,
        [folders = std::vector<QString>(folders.begin(), folders.end()),
         checkouts =
             std::vector<std::pair<CheckoutKey, QString>>(checkouts.begin(), checkouts.end())] {
            // Asked together, so that one repository git waits on delays the list by at most
            // its time limit; the list is still published whole, in folder order.
            std::vector<std::optional<WorktreeGit::RepoStatus>> statuses(folders.size());
            std::vector<std::optional<int>> counts(checkouts.size());
            Git::askTogether(folders.size() + checkouts.size(), [&](std::size_t i) {
                if (i < folders.size())
                    statuses[i] = WorktreeGit::repoStatus(folders[i]);
                else
                    counts[i - folders.size()] =
                        WorktreeGit::dirtyCount(checkouts[i - folders.size()].second);
            });
            Found found;
            for (auto& status : statuses)
                if (status) found.repos.push_back(std::move(*status));
            for (std::size_t i = 0; i < checkouts.size(); ++i)
                if (counts[i].value_or(0) > 0) found.dirty[checkouts[i].first] = *counts[i];
            return found;
        },
        [generation](AgentScanner* self, Found found) {
            self->publishRepos(generation, std::move(found.repos), std::move(found.dirty));
        });
}

void AgentScanner::publishRepos(quint64 generation, std::vector<WorktreeGit::RepoStatus> repos,
                                std::map<CheckoutKey, int> dirty) {
    if (generation < repoPublished_) return;
    repoPublished_ = generation;
    setRepos(std::move(repos));
    setCheckoutDirty(std::move(dirty));
}

void AgentScanner::setRepos(std::vector<WorktreeGit::RepoStatus> repos) {
    if (repos_ == repos) return;
    repos_ = std::move(repos);
    emit reposChanged();
}

void AgentScanner::setCheckoutDirty(std::map<CheckoutKey, int> dirty) {
    if (checkoutDirty_ == dirty) return;
    checkoutDirty_ = std::move(dirty);
    emit checkoutDirtyChanged();
}

void AgentScanner::refreshDetails(const std::vector<Workload>& workloads,
                                  std::shared_ptr<const std::map<int32_t, ProcRecord>> records,
                                  const QDateTime& now) {
    if (lastDetailRefresh_.msecsTo(now) < kDetailIntervalMs) return;
    if (!records) records = std::make_shared<const std::map<int32_t, ProcRecord>>();

    std::map<QString, std::vector<int32_t>> pidsByKey;
    for (const Workload& w : workloads)
        if (w.kind == Workload::Kind::worktree) pidsByKey[w.key()] = w.pids;

    setLastDetailRefresh(now);
    const quint64 generation = ++detailGeneration_;
    DetailGatherer gather = detailGatherer_ ? detailGatherer_ : DetailGatherer(gatherDetails);
    offMainThread(
        this,
        [gather = std::move(gather), pidsByKey = std::move(pidsByKey),
         records = std::move(records)] { return gather(pidsByKey, *records); },
        [generation](AgentScanner* self, Details details) {
            self->publishDetails(generation, std::move(details));
        });
}

AgentScanner::Details
AgentScanner::gatherDetails(const std::map<QString, std::vector<int32_t>>& pidsByKey,
                            const std::map<int32_t, ProcRecord>& records) {
    Details d;
    if (!pidsByKey.empty()) d.worktreeDetails = WorktreeProcesses::gather(pidsByKey, records);
    d.devServers = DevServers::gather(records);
    d.backgroundServices = BackgroundServices::gather(records, d.devServers);
    std::vector<BackgroundService> devices = VirtualDevices::gather(records);
    d.backgroundServices.insert(d.backgroundServices.end(),
                                std::make_move_iterator(devices.begin()),
                                std::make_move_iterator(devices.end()));
    d.addresses = MacAddresses::current();
    d.httpsLinks = MacAddresses::httpsServed(d.addresses.count(QStringLiteral("ts")) > 0);
    return d;
}

void AgentScanner::publishDetails(quint64 generation, Details details) {
    if (generation < detailPublished_) return;
    detailPublished_ = generation;
    // Lists of records without a notion of "unchanged" notify on every publication.
    worktreeDetails_ = std::move(details.worktreeDetails);
    emit worktreeDetailsChanged();
    devServers_ =
        serverHistory_.annotate(std::move(details.devServers), QDateTime::currentDateTimeUtc());
    emit devServersChanged();
    if (!devScanDone_) {
        devScanDone_ = true;
        emit devScanDoneChanged();
    }
    backgroundServices_ = std::move(details.backgroundServices);
    emit backgroundServicesChanged();
    if (addresses_ != details.addresses) {
        addresses_ = std::move(details.addresses);
        emit addressesChanged();
    }
    if (httpsLinks_ != details.httpsLinks) {
        httpsLinks_ = std::move(details.httpsLinks);
        emit httpsLinksChanged();
    }
}

std::optional<QString> AgentScanner::checkoutRoot(const CheckoutKey& key,
                                                  const std::vector<Workload>& workloads) const {
    if (key.checkout == kMain) {
        const auto repo = std::find_if(repos_.begin(), repos_.end(),
                                       [&](const auto& r) { return namedAs(r.name, key.project); });
        if (repo != repos_.end() && !repo->path.isEmpty()) return repo->path;
    }
    const auto server =
        std::find_if(devServers_.begin(), devServers_.end(), [&](const DevServer& s) {
            return namedAs(s.project, key.project) && namedAs(s.checkout, key.checkout);
        });
    if (server != devServers_.end() && server->root) return server->root;
    // The project is not compared here: a worktree workload knows only its folder.
    for (const Workload& w : workloads)
        if (w.kind == Workload::Kind::worktree && w.root &&
            namedAs(lastComponent(*w.root), key.checkout))
            return w.root;
    return std::nullopt;
}
