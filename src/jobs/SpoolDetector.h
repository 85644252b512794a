#pragma once
// A detector fed by the hook spool: it follows one agent exactly from the events that agent's
// hooks drop there.
//
// Hooks tell when a session starts and ends, but a session killed with its terminal never
// says it ended, and events left in the spool while the program was off describe sessions
// that may be long gone. So, once told where the agent's processes run, the detector trusts
// an event older than an hour only while the agent still runs in its folder, and ends a
// running or waiting job as done once no process of the agent has run in its folder for a
// few minutes.
//
// A process of the agent keeps a session alive when it runs in the session's folder, below
// it, or above it; but not from the home folder or "/": one agent started there would
// otherwise keep every stale session anywhere below alive.

#include "jobs/HookSpool.h"
#include "jobs/JobDetector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QStringList>
#include <vector>

class SpoolDetector : public JobDetector {
public:
    // The folders in which processes of an agent (by its catalogue id: "claude", "codex") run
    // now; absent while that is not known yet (the processes have not been grouped once).
    using AgentFolders = std::function<std::optional<std::vector<QString>>(const QString& agent)>;

    // An event older than this when it is read is no sign of life on its own.
    static constexpr qint64 staleAfterSeconds = 3600;
    // How long a running or waiting job lasts without a process of its agent in its folder.
    static constexpr qint64 graceSeconds = 180;
    // Old events kept while it is not known yet where the agent runs.
    static constexpr size_t heldLimit = 1000;

    SpoolDetector(std::shared_ptr<HookSpool> spool, QString agent);

    bool isExact() const override { return true; }
    const std::shared_ptr<HookSpool>& spool() const { return spool_; }
    // The spool's agent word, which is also the agent's catalogue id.
    const QString& agent() const { return agent_; }

    // Without it every event counts and no job is ended for want of a process. `home` is the
    // person's home folder.
    void setAgentFolders(AgentFolders folders, const QString& home);
    // The agent's processes as the newest shared pass over the process table holds them
    // (read, never walked here, so the main thread opens no file), leaving out `ownPid`. A
    // pass older than the grace period, or none yet, says nothing.
    void followProcesses(const QString& home, int32_t ownPid);

    // Whether a process of the agent working in one of `live` keeps a session in `folder`
    // alive: the same folder, one below it, or one above it that is neither `home` nor "/".
    // An empty folder names none.
    static bool runsIn(const QString& folder, const std::vector<QString>& live,
                       const QString& home);

protected:
    // This tick's events of the agent, oldest first, old ones kept only where it still runs.
    std::vector<HookSpool::Event> takeEvents(const QDateTime& now);
    // Ends, as done, this detector's running or waiting jobs in `table` whose agent has not
    // run in their folder for the grace period.
    std::vector<JobUpdate> endGoneSessions(const QDateTime& now, const JobTable& table);

    std::shared_ptr<HookSpool> spool_;

private:
    QString agent_;
    AgentFolders agentFolders_;
    QStringList homes_; // the home folder as given and as resolved
    // Where the agent runs, as read for the current poll.
    std::optional<std::vector<QString>> live_;
    std::vector<HookSpool::Event> held_;
    std::map<QString, QDateTime> seenRunning_;
};
