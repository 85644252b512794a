/*
 * Turns a Codex notification payload into a job update, and only an "agent-turn-complete" with a
 * string thread-id yields one. A thread already in the table keeps its stored job, and only its
 * ending fields are overwritten. A new thread takes its title, detail and dedupe key from the
 * payload's cwd. Either way the job is upserted as done at the event's time.
 */
#include "jobs/CodexNotify.h"

#include "jobs/JobTitles.h"

std::optional<JobUpdate> CodexNotify::apply(const QJsonObject& payload, const QDateTime& at,
                                            const JobTable& jobs) {
    const QJsonValue type = payload.value(QStringLiteral("type"));
    if (!type.isString() || type.toString() != QStringLiteral("agent-turn-complete"))
        return std::nullopt;
    const QJsonValue thread = payload.value(QStringLiteral("thread-id"));
    if (!thread.isString()) return std::nullopt;
    const QString id = QStringLiteral("codex:") + thread.toString();

    Job job;
    if (const auto stored = jobs.find(id); stored != jobs.end()) {
        job = stored->second;
    } else {
        const QJsonValue cwd = payload.value(QStringLiteral("cwd"));
        // An absent or non-string cwd leaves the folder empty, so the dedupe key is then just
        // "path:".
        const QString folder = cwd.isString() ? cwd.toString() : QString();
        job.id = id;
        job.source = QStringLiteral("Codex");
        job.sourceID = QStringLiteral("codex");
        job.title = JobTitles::project(folder);
        job.detail = JobTitles::homeRelative(folder);
        job.kind = Job::Kind::agent;
        job.startedAt = at;
        job.dedupeKey = QStringLiteral("path:") + folder;
        job.priority = 3;
        job.detector = QStringLiteral("exact:codex");
    }
    job.state = Job::done();
    job.endedAt = at;
    job.since = at;
    job.note = QStringLiteral("Codex finished its turn");
    return JobUpdate::upsert(std::move(job));
}
