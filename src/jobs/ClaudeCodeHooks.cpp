/*
 * Turns one Claude Code hook event into a job update. The session id names the job. The job is
 * either a copy of the stored one or a fresh running job built from the event's folder, and the
 * event name then sets its state, note, end time and whether the person is away. SessionEnd
 * removes the job, and an event or notification type not listed here gives no update at all. The
 * job's "since" moves only when the state really changes, so a repeated event keeps the earlier
 * time.
 */
#include "jobs/ClaudeCodeHooks.h"

#include "jobs/JobTitles.h"

#include <QJsonArray>

namespace {

std::optional<QString> stringAt(const QJsonObject& payload, const QString& key) {
    const QJsonValue value = payload.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

Job newSession(const QString& id, const QString& folder, const QDateTime& at) {
    Job job;
    job.id = id;
    job.source = QStringLiteral("Claude Code");
    job.sourceID = QStringLiteral("claude-code");
    job.title = JobTitles::project(folder);
    job.detail = JobTitles::homeRelative(folder);
    job.kind = Job::Kind::agent;
    job.state = Job::running();
    job.startedAt = at;
    job.since = at;
    job.dedupeKey = QStringLiteral("path:") + folder;
    job.priority = 3;
    job.detector = QStringLiteral("exact:claude-code");
    return job;
}

bool isQuestion(const QString& type) {
    return type == QStringLiteral("elicitation_dialog") ||
           type == QStringLiteral("elicitation_url_dialog") ||
           type == QStringLiteral("agent_needs_input");
}

} // namespace

std::optional<JobUpdate> ClaudeCodeHooks::apply(const QJsonObject& payload, const QDateTime& at,
                                                const JobTable& jobs) {
    const auto session = stringAt(payload, QStringLiteral("session_id"));
    const auto event = stringAt(payload, QStringLiteral("hook_event_name"));
    if (!session || !event) return std::nullopt;
    const QString id = QStringLiteral("claude:") + *session;
    // A missing or non-string cwd gives an empty folder, which only matters for a new job's title,
    // detail and dedupe key.
    const QString folder = stringAt(payload, QStringLiteral("cwd")).value_or(QString());

    if (*event == QStringLiteral("SessionEnd")) return JobUpdate::remove(id);

    const auto stored = jobs.find(id);
    // A copy: the table itself is never changed here, and the caller applies the returned upsert.
    Job job = stored != jobs.end() ? stored->second : newSession(id, folder, at);
    const std::optional<Job::State> before = job.state;
    // An idle prompt marks the person away but changes neither the state nor "since".
    bool idle = false;

    if (*event == QStringLiteral("UserPromptSubmit") || *event == QStringLiteral("PostToolUse")) {
        job.state = Job::running();
        job.personAway = false;
        job.endedAt.reset();
        job.note.reset();
    } else if (*event == QStringLiteral("PermissionRequest")) {
        job.state = Job::needsYou(Job::Reason::permission);
        const auto tool = stringAt(payload, QStringLiteral("tool_name"));
        // The tool name passes through HookSpool::freeText before it reaches the note; with no
        // tool name the note is cleared.
        job.note = tool
                       ? std::optional(QStringLiteral("Wants to use ") + HookSpool::freeText(*tool))
                       : std::nullopt;
    } else if (*event == QStringLiteral("Notification")) {
        const QString type =
            stringAt(payload, QStringLiteral("notification_type")).value_or(QString());
        if (type == QStringLiteral("permission_prompt")) {
            job.state = Job::needsYou(Job::Reason::permission);
        } else if (isQuestion(type)) {
            job.state = Job::needsYou(Job::Reason::input);
        } else if (type == QStringLiteral("idle_prompt")) {
            idle = true;
        } else {
            // Unknown notification types return before personAway is touched, so they leave the
            // job exactly as stored.
            return std::nullopt;
        }
        job.personAway = true;
    } else if (*event == QStringLiteral("Stop")) {
        const QJsonValue tasks = payload.value(QStringLiteral("background_tasks"));
        // Only a non-empty array keeps the job running. A missing, non-array or empty
        // "background_tasks" ends it as done.
        if (tasks.isArray() && !tasks.toArray().isEmpty()) {
            job.state = Job::running();
            job.endedAt.reset();
            job.note = QStringLiteral("Its background tasks are still running");
        } else {
            job.state = Job::done();
            job.endedAt = at;
            job.note.reset();
        }
    } else if (*event == QStringLiteral("StopFailure")) {
        job.state = Job::failed();
        job.endedAt = at;
        job.note = QStringLiteral("The turn ended on an API error");
    } else {
        return std::nullopt;
    }

    // For example, two PermissionRequest events in a row keep "since" at the first one, while a
    // change from running to done sets it to `at`.
    if (!idle && (!before || *before != job.state)) job.since = at;
    return JobUpdate::upsert(std::move(job));
}
