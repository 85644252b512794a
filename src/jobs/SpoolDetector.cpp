/*
 * Turns one agent's hook events into job updates. `poll` first calls `takeEvents`, which reads
 * where the agent's processes run into `live_` and returns the tick's events, then passes each
 * event to `apply_`, then calls `endGoneSessions`, which reads that same `live_`. So `takeEvents`
 * must run before `endGoneSessions` in every poll. Stale events wait in `held_` until the folders
 * are known, and `seenRunning_` records when each ongoing job last had a process of its agent in
 * its folder.
 */
#include "jobs/SpoolDetector.h"

#include "agents/AgentProcesses.h"
#include "platform/ProcessTable.h"

#include <algorithm>
#include <QFileInfo>

namespace {

// A strict descendant test: "/a/b" lies inside "/a", but "/ab" does not, because the character
// just after `outer` must be '/'. A path never lies inside itself; under "/" any absolute path
// longer than "/" does.
bool liesInside(const QString& inner, const QString& outer) {
    if (outer == QStringLiteral("/")) return inner.startsWith(u'/') && inner.size() > 1;
    return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == u'/';
}

// A job with no state is not ongoing.
bool isOngoing(const std::optional<Job::State>& state) {
    return state && (std::holds_alternative<Job::Running>(*state) ||
                     std::holds_alternative<Job::NeedsYou>(*state));
}

// "/a//" becomes "/a", while "/" stays "/", so the root is never emptied.
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A key "path:/x/y" gives "/x/y"; any other key gives an empty folder, which `keepsAlive` never
// keeps alive.
QString folderOf(const Job& job) {
    static const QString prefix = QStringLiteral("path:");
    return job.dedupeKey.startsWith(prefix) ? job.dedupeKey.mid(prefix.size()) : QString();
}

bool keepsAlive(const QString& folder, const std::vector<QString>& live, const QStringList& homes) {
    if (folder.isEmpty()) return false;
    const QString session = withoutTrailingSlash(folder);
    return std::any_of(live.begin(), live.end(), [&](const QString& f) {
        if (f.isEmpty()) return false;
        const QString at = withoutTrailingSlash(f);
        // With session "/h/p", an agent in "/h/p" or "/h/p/src" keeps it here, whatever the
        // session's folder is.
        if (at == session || liesInside(at, session)) return true;
        // An agent started in the home folder or at "/" keeps only sessions of exactly there.
        if (at == u"/" || homes.contains(at)) return false;
        // An agent in "/h" keeps the session "/h/p" only when "/h" is not a home folder.
        return liesInside(session, at);
    });
}

} // namespace

SpoolDetector::SpoolDetector(std::shared_ptr<HookSpool> spool, QString agent, QString name,
                             Apply apply, Table table,
                             std::vector<HookSpool::Identifier> identifiers, QStringList keys)
    : spool_(std::move(spool)), agent_(std::move(agent)), name_(std::move(name)), apply_(apply),
      table_(table) {
    // With no spool nothing is asked of it, and `poll` and `started` then do nothing.
    if (!spool_) return;
    // The folder is where the sessions are kept alive or ended, so it is read here too.
    if (!identifiers.empty() || !keys.isEmpty()) keys << QStringLiteral("cwd");
    spool_->want(agent_, std::move(identifiers), std::move(keys));
}

void SpoolDetector::started() {
    if (spool_) spool_->readAhead();
}

std::vector<JobUpdate> SpoolDetector::poll(const QDateTime& now, const JobTable& jobs) {
    std::vector<JobUpdate> updates;
    if (!spool_) return updates;
    std::optional<JobTable> updated;
    // `updated` takes each update before the next event is applied. `endGoneSessions` reads the
    // same table, so it also sees jobs changed this tick.
    if (table_ == Table::updated) updated = jobs;
    const JobTable& table = updated ? *updated : jobs;
    for (const HookSpool::Event& event : takeEvents(now)) {
        auto update = apply_(event.payload, event.at, table);
        if (!update) continue;
        if (updated) update->applyTo(*updated);
        updates.push_back(std::move(*update));
    }
    for (JobUpdate& ended : endGoneSessions(now, table))
        updates.push_back(std::move(ended));
    return updates;
}

void SpoolDetector::setAgentFolders(AgentFolders folders, const QString& home) {
    agentFolders_ = std::move(folders);
    homes_.clear();
    if (home.isEmpty()) return;
    homes_ << withoutTrailingSlash(home);
    // The kernel reports working folders resolved; the home may be reached through a link.
    const QString resolved = QFileInfo(home).canonicalFilePath();
    if (!resolved.isEmpty() && !homes_.contains(resolved)) homes_ << resolved;
}

void SpoolDetector::followProcesses(const QString& home, int32_t ownPid) {
    // The detector polls every few seconds while the sampler's pass changes every 15: the
    // folders are worked out once per pass.
    struct Seen {
        std::weak_ptr<const platform::ProcessPass> pass;
        std::vector<QString> folders;
    };
    // Shared by every copy of the closure. The weak pointer only tells passes apart and does not
    // keep an old pass alive.
    auto seen = std::make_shared<Seen>();
    setAgentFolders(
        [seen, ownPid](const QString& agent) -> std::optional<std::vector<QString>> {
            auto pass = platform::ProcessTable::current().latest();
            // No pass, or one older than 180 seconds, leaves `live_` unknown, so events are held
            // and no job is ended.
            if (!pass || pass->ageSeconds() > double(graceSeconds)) return std::nullopt;
            if (seen->pass.lock() != pass) {
                seen->folders = AgentProcesses::folders(*pass, agent, ownPid);
                seen->pass = pass;
            }
            return seen->folders;
        },
        home);
}

bool SpoolDetector::runsIn(const QString& folder, const std::vector<QString>& live,
                           const QString& home) {
    return keepsAlive(folder, live, QStringList{withoutTrailingSlash(home)});
}

std::vector<HookSpool::Event> SpoolDetector::takeEvents(const QDateTime& now) {
    // Read once per poll; `endGoneSessions` uses this same value.
    live_ = agentFolders_ ? agentFolders_(agent_) : std::nullopt;
    std::vector<HookSpool::Event> events =
        spool_ ? spool_->take(agent_, now) : std::vector<HookSpool::Event>{};
    // Without folders the spool's events pass unsorted and nothing is held.
    if (!agentFolders_) return events;

    // Old events wait for the first word on where the agent runs, so a prompt left open while
    // the program was off is not lost to a start before the processes were grouped.
    std::vector<HookSpool::Event> all = std::move(held_);
    held_.clear();
    all.insert(all.end(), std::make_move_iterator(events.begin()),
               std::make_move_iterator(events.end()));
    // The sort is stable, so events with equal times keep their spool order.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });

    std::vector<HookSpool::Event> kept;
    for (HookSpool::Event& event : all) {
        // Worked example: an event 59 minutes old passes. One two hours old is held while `live_`
        // is unknown, then kept or dropped by its "cwd" once `live_` is known.
        if (event.at.secsTo(now) <= staleAfterSeconds) {
            kept.push_back(std::move(event));
        } else if (!live_) {
            held_.push_back(std::move(event));
        } else if (keepsAlive(event.payload.value(QStringLiteral("cwd")).toString(), *live_,
                              homes_)) {
            kept.push_back(std::move(event));
        }
    }
    // Sorted oldest first, so dropping from the front keeps the newest 1000.
    if (held_.size() > heldLimit) held_.erase(held_.begin(), held_.end() - heldLimit);
    return kept;
}

std::vector<JobUpdate> SpoolDetector::endGoneSessions(const QDateTime& now, const JobTable& table) {
    std::vector<JobUpdate> updates;
    if (!agentFolders_) return updates;
    // Entries of jobs that are gone or finished are dropped, even while `live_` is unknown.
    std::erase_if(seenRunning_, [&](const auto& entry) {
        const auto it = table.find(entry.first);
        return it == table.end() || !isOngoing(it->second.state);
    });
    if (!live_) return updates;
    for (const auto& [id, job] : table) {
        if (job.detector != name() || !isOngoing(job.state)) continue;
        if (keepsAlive(folderOf(job), *live_, homes_)) {
            seenRunning_[id] = now;
            continue;
        }
        // Worked example: a job since 10:00, last kept alive at 10:05, is still ongoing at 10:07
        // (120 s < 180 s) and is ended from 10:08 on.
        QDateTime last = job.since;
        if (const auto seen = seenRunning_.find(id); seen != seenRunning_.end())
            last = std::max(last, seen->second);
        if (last.secsTo(now) < graceSeconds) continue;
        Job ended = job;
        ended.state = Job::done();
        ended.personAway = false;
        ended.endedAt = now;
        ended.since = now;
        ended.note = QStringLiteral("Its session is no longer running");
        updates.push_back(JobUpdate::upsert(std::move(ended)));
        // The ended job leaves the map so its entry does not linger.
        seenRunning_.erase(id);
    }
    return updates;
}
