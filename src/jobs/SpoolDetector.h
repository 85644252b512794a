#pragma once
// A detector fed by the hook spool: it follows one agent exactly from the events that agent's
// hooks drop there. The loop over a tick's events is this class's; an agent's detector only
// says what one event does to the job table (`Apply`) and whether a later event of the same
// tick sees what an earlier one did.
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
#include <QJsonObject>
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

    // One event against a job table; none when the event is not one the detector acts on.
    using Apply = std::optional<JobUpdate> (*)(const QJsonObject& payload, const QDateTime& at,
                                               const JobTable& jobs);
    // Which table each event of a tick is applied to.
    enum class Table {
        updated, // a copy that takes each update in turn: a later event sees what earlier did
        passed,  // the table exactly as the registry passed it
    };

    // `name` is the tag of the detector's jobs ("exact:claude-code"); `identifiers` are the
    // payload keys that name a session or a folder, which the spool bounds, and `keys` the
    // other members `apply` reads (with none of either, events keep their whole payload).
    SpoolDetector(std::shared_ptr<HookSpool> spool, QString agent, QString name, Apply apply,
                  Table table, std::vector<HookSpool::Identifier> identifiers = {},
                  QStringList keys = {});

    QString name() const override { return name_; }
    bool isExact() const override { return true; }
    // Takes the agent's events of this tick and applies them in order; then ends the sessions
    // whose agent has gone.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;
    // The spool is read ahead off the main thread from now on.
    void started() override;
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

private:
    // This tick's events of the agent, oldest first, old ones kept only where it still runs.
    std::vector<HookSpool::Event> takeEvents(const QDateTime& now);
    // Ends, as done, this detector's running or waiting jobs in `table` whose agent has not
    // run in their folder for the grace period.
    std::vector<JobUpdate> endGoneSessions(const QDateTime& now, const JobTable& table);

    std::shared_ptr<HookSpool> spool_;
    QString agent_;
    QString name_;
    Apply apply_;
    Table table_;
    AgentFolders agentFolders_;
    QStringList homes_; // the home folder as given and as resolved
    // Where the agent runs, as read for the current poll.
    std::optional<std::vector<QString>> live_;
    std::vector<HookSpool::Event> held_;
    std::map<QString, QDateTime> seenRunning_;
};
