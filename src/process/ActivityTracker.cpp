#include "process/ActivityTracker.h"

#include "agents/AgentActivity.h"
#include "agents/AgentCatalog.h"
#include "platform/SelfTestOutput.h"

#include <functional>

#include <set>

namespace {

constexpr uint64_t kDiskBytes = 262'144; // per update
constexpr double kCpuPercent = 3.0;
constexpr double kQuietShownAfter = 120; // seconds

} // namespace

std::vector<ActivityTracker::QuietEvent>
ActivityTracker::update(const std::vector<Workload>& workloads, const QDateTime& now,
                        double elapsed) {
    quietMinutes_.clear();
    std::set<QString> seen;
    std::vector<QuietEvent> events;

    for (const Workload& w : workloads) {
        if (!w.hasAgent) continue;
        const QString key = w.key();
        seen.insert(key);

        auto it = states_.find(key);
        if (it == states_.end()) {
            // A first sighting is neither active nor quiet.
            states_.emplace(key, State{now, 0, false, w.io, w.signature});
            continue;
        }
        State& s = it->second;
        // A total that went down means a process left the group: not disk activity.
        const bool disk = w.io >= s.io && w.io - s.io >= kDiskBytes;
        const bool cpu = w.cpu >= kCpuPercent;
        const bool processSet = w.signature != s.signature;
        s.io = w.io;
        s.signature = w.signature;

        if (disk || cpu || processSet) {
            s.lastActive = now;
            // The watcher falls back on these sightings for agents whose transcripts it
            // cannot read.
            if (publishes && w.root &&
                !AgentCatalog::hasSessionStore(QStringList(w.agents.begin(), w.agents.end())))
                AgentActivity::shared().record(*w.root, now);
            s.activeSeconds += elapsed;
            s.notified = false;
        }

        const double quiet = double(s.lastActive.msecsTo(now)) / 1000.0;
        const double minutes = quiet / 60.0;
        if (quiet >= kQuietShownAfter && (s.activeSeconds >= minWork || s.notified))
            quietMinutes_[key] = int(minutes);
        if (!s.notified && s.activeSeconds >= minWork && quiet >= quietAfter) {
            s.notified = true;
            events.push_back({key, w.title, int(s.activeSeconds / 60.0), int(minutes)});
            s.activeSeconds = 0;
        }
    }

    // A group that disappeared, or no longer holds an agent, forgets its history.
    for (auto it = states_.begin(); it != states_.end();) {
        if (seen.count(it->first))
            ++it;
        else
            it = states_.erase(it);
    }
    if (publishes) {
        // Folders whose agent groups are gone leave the shared map.
        std::set<QString> roots;
        for (const Workload& w : workloads)
            if (w.hasAgent && w.root) roots.insert(*w.root);
        AgentActivity::shared().keep(roots);
    }
    return events;
}

bool ActivityTracker::selfTest() {
    ActivityTracker tracker(300, 600, false);
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    std::vector<QuietEvent> events;
    bool allPassed = true;

    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = QStringLiteral("demo");
    w.lead = QStringLiteral("node");
    w.processes = 3;
    w.gb = 1;

    // Runs `count` updates 15 seconds apart; `prepare` sets the workload of the i-th one.
    auto run = [&](int count, const std::function<void(Workload&, int)>& prepare) {
        for (int i = 0; i < count; ++i) {
            clock = clock.addSecs(15);
            Workload current = w;
            prepare(current, i);
            auto got = tracker.update({current}, clock, 15);
            events.insert(events.end(), got.begin(), got.end());
        }
    };
    auto agentAt = [](double cpu) {
        return [cpu](Workload& x, int) {
            x.hasAgent = true;
            x.cpu = cpu;
            x.io = 0;
            x.signature = 1;
        };
    };
    auto check = [&](const char* label, bool ok) {
        allPassed = SelfTestOutput::report(QString(), QString::fromUtf8(label), ok) && allPassed;
    };

    run(240, agentAt(0));
    check("idle-all-day agent never alerts", events.empty());
    check("...and never shows as quiet", tracker.quietMinutes().empty());
    run(12, agentAt(80));
    run(60, agentAt(0));
    check("3 minutes of work is below the bar", events.empty());
    run(32, agentAt(80));
    run(36, agentAt(0));
    check("9 quiet minutes is not yet news", events.empty());
    run(8, agentAt(0));
    check("works then 11m quiet \u2192 exactly one event", events.size() == 1);
    run(120, agentAt(0));
    check("stays silent while still quiet", events.size() == 1);
    run(24, [&](Workload& x, int i) {
        agentAt(0)(x, i);
        x.signature = 100 + i;
    });
    run(44, [&](Workload& x, int i) {
        agentAt(0)(x, i);
        x.signature = 999;
    });
    check("re-arms after activity, fires again once", events.size() == 2);

    tracker = ActivityTracker(300, 600, false);
    clock = clock.addSecs(1);
    run(200, [](Workload& x, int) {
        x.hasAgent = false;
        x.cpu = 90;
    });
    run(200, [](Workload& x, int) {
        x.hasAgent = false;
        x.cpu = 0;
    });
    check("groups without an agent are ignored", events.size() == 2);
    return allPassed;
}
