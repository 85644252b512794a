#include "process/WorkloadGrouper.h"

#include "agents/AgentCatalog.h"
#include "process/ProcessNames.h"
#include "workspace/WorktreeLocator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <QDateTime>
#include <QHash>
#include <set>
#include <tuple>
#include <unordered_map>

namespace WorkloadGrouper {
namespace {

// A process is placed in a worktree found from itself or up to this many levels above it
// (itself and eleven ancestors).
constexpr int kLevels = 12;
constexpr size_t kMaxApps = 10;
constexpr double kGiB = 1073741824.0;

struct Place {
    QString name;
    QString root;
};

struct Bucket {
    Workload::Kind kind = Workload::Kind::app;
    QString title;
    std::optional<QString> folder;
    double cpu = 0;
    double watts = 0;
    uint64_t bytes = 0;
    int count = 0;
    QString lead;
    double leadScore = -1;
    bool agent = false;
    std::set<QString> agents;
    std::vector<int32_t> pids;
    uint64_t io = 0;
    std::optional<QString> root;
};

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool busierFirst(const Workload& a, const Workload& b) {
    if (a.cpu != b.cpu) return a.cpu > b.cpu;
    return a.gb > b.gb;
}

// Finds each process's worktree. Every process asks the locator about its own executable
// folder and working folder at most once; walks up the parents reuse what is known.
class WorktreeFinder {
public:
    WorktreeFinder(const std::vector<ProcRecord>& records, const LinkedRoot& linkedRoot)
        : linkedRoot_(linkedRoot) {
        byPid_.reserve(records.size());
        for (const ProcRecord& r : records)
            byPid_.emplace(r.pid, &r);
    }

    std::optional<Place> find(int32_t pid) {
        // Walk up from `pid` until a worktree, the end of the chain or the level limit.
        std::vector<int32_t> chain;
        std::optional<Place> place;
        int distance = -1;       // levels from `pid` to `place`
        bool chainEnded = false; // no worktree above: the chain left the table
        int32_t current = pid;
        for (int depth = 0; depth < kLevels; ++depth) {
            if (auto memo = known_.find(current); memo != known_.end()) {
                if (memo->second.place) {
                    place = memo->second.place;
                    distance = depth + memo->second.distance;
                } else {
                    chainEnded = true;
                }
                break;
            }
            auto record = byPid_.find(current);
            if (record == byPid_.end()) {
                chainEnded = true;
                break;
            }
            chain.push_back(current);
            if (const auto& own = ownPlace(*record->second)) {
                place = own;
                distance = depth;
                break;
            }
            if (record->second->ppid < 2) {
                chainEnded = true;
                break;
            }
            current = record->second->ppid;
        }
        // What the walk learnt holds for every process on it, whoever asks next.
        for (size_t i = 0; i < chain.size(); ++i) {
            if (place)
                known_[chain[i]] = {place, distance - int(i)};
            else if (chainEnded)
                known_[chain[i]] = {std::nullopt, 0};
        }
        if (place && distance < kLevels) return place;
        return std::nullopt;
    }

private:
    struct Known {
        std::optional<Place> place; // the nearest worktree at or above the process
        int distance = 0;           // levels up to it
    };

    // The worktree that holds the process's executable, else its working folder.
    const std::optional<Place>& ownPlace(const ProcRecord& r) {
        auto [it, inserted] = own_.try_emplace(r.pid);
        if (!inserted) return it->second;
        if (auto root = rootOf(folderOf(r.path)))
            it->second = Place{lastComponent(*root), *root};
        else if (r.cwd)
            if (auto root = rootOf(*r.cwd)) it->second = Place{lastComponent(*root), *root};
        return it->second;
    }

    // Most processes share their folders (a thousand run from /usr/bin), so each folder is
    // asked about once per grouping.
    std::optional<QString> rootOf(const QString& folder) {
        auto [it, inserted] = roots_.try_emplace(folder);
        if (inserted) it->second = linkedRoot_(folder);
        return it->second;
    }

    const LinkedRoot& linkedRoot_;
    std::unordered_map<QString, std::optional<QString>> roots_;
    std::unordered_map<int32_t, const ProcRecord*> byPid_;
    std::unordered_map<int32_t, Known> known_;
    std::unordered_map<int32_t, std::optional<Place>> own_;
};

} // namespace

std::vector<Workload> group(const std::vector<ProcRecord>& records) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return group(records, [&now](const QString& folder) -> std::optional<QString> {
        auto place = WorktreeLocator::shared().resolve(folder, now);
        if (place && place->kind == WorktreeLocator::Place::Kind::linked) return place->root;
        return std::nullopt;
    });
}

std::vector<Workload> group(const std::vector<ProcRecord>& records, const LinkedRoot& linkedRoot) {
    WorktreeFinder finder(records, linkedRoot);
    using Key = std::tuple<bool, QString, std::optional<QString>>;
    std::map<Key, size_t> index;
    std::vector<Bucket> buckets;
    // Many processes share an executable; the catalogue is asked once per path.
    std::unordered_map<QString, const AgentCatalog::Entry*> agentByPath;

    for (const ProcRecord& r : records) {
        const std::optional<Place> w = finder.find(r.pid);
        Key key = w ? Key{true, w->name, std::nullopt}
                    : Key{false, r.name, ProcessNames::splitFolder(r.path, r.cwd)};
        auto [it, inserted] = index.try_emplace(key, buckets.size());
        if (inserted) {
            Bucket b;
            b.kind = w ? Workload::Kind::worktree : Workload::Kind::app;
            b.title = std::get<1>(key);
            b.folder = std::get<2>(key);
            buckets.push_back(std::move(b));
        }
        Bucket& b = buckets[it->second];
        b.cpu += r.cpu;
        b.watts += r.watts;
        b.bytes = saturatingAdd(b.bytes, r.footprint);
        b.count += 1;
        b.io = saturatingAdd(b.io, r.io);
        if (!b.root && w) b.root = w->root;
        b.pids.push_back(r.pid);
        // One point of CPU weighs as much as 10^9 bytes of footprint; ties keep the first.
        const double score = r.cpu * 1e9 + double(r.footprint);
        if (b.leadScore < score) {
            b.leadScore = score;
            b.lead = r.name;
        }
        auto agent = agentByPath.find(r.path);
        if (agent == agentByPath.end())
            agent = agentByPath.emplace(r.path, AgentCatalog::agentForExecutablePath(r.path)).first;
        if (agent->second) {
            b.agent = true;
            b.agents.insert(agent->second->id);
        }
    }

    std::vector<Workload> worktrees, apps;
    for (Bucket& b : buckets) {
        Workload w;
        w.kind = b.kind;
        w.title = b.title;
        w.cpu = std::round(b.cpu * 10.0) / 10.0;
        w.gb = double(b.bytes) / kGiB;
        w.processes = b.count;
        w.lead = b.lead;
        w.hasAgent = b.agent;
        std::vector<int32_t> sorted = b.pids;
        std::sort(sorted.begin(), sorted.end());
        w.signature = int64_t(qHashRange(sorted.begin(), sorted.end(), QHashSeed::globalSeed()));
        w.pids = std::move(b.pids);
        w.io = b.io;
        w.watts = b.watts;
        w.folder = b.folder;
        w.root = b.root;
        w.agents.assign(b.agents.begin(), b.agents.end());
        if (w.kind == Workload::Kind::worktree)
            worktrees.push_back(std::move(w));
        else if (w.cpu >= 1.0 || w.gb >= 0.25 || w.hasAgent)
            apps.push_back(std::move(w));
    }
    std::stable_sort(apps.begin(), apps.end(), busierFirst);
    if (apps.size() > kMaxApps) apps.resize(kMaxApps);
    std::vector<Workload> out = std::move(worktrees);
    out.insert(out.end(), std::make_move_iterator(apps.begin()),
               std::make_move_iterator(apps.end()));
    std::stable_sort(out.begin(), out.end(), busierFirst);
    return out;
}

} // namespace WorkloadGrouper
