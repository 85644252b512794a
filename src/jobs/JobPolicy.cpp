/*
 * Turns a job's latest report into an optional notification: a stalled ping while it waits on the
 * person, a finished ping when a non-agent job is done or has failed, and nothing otherwise. Only
 * `after` is read. Permission and input waits ping only with the person away, while a blocked job
 * always pings.
 */
#include "jobs/JobPolicy.h"
#include "platform/Format.h"

#include <cmath>

namespace JobPolicy {
namespace {

// Joins the parts of a ping's title, as in "Build failed · api".
const QString kSeparator = QStringLiteral(" \u00B7 ");

QString finishedKindWord(Job::Kind kind) {
    switch (kind) {
    case Job::Kind::export_:
        return QStringLiteral("Export");
    case Job::Kind::build:
        return QStringLiteral("Build");
    case Job::Kind::upload:
        return QStringLiteral("Upload");
    case Job::Kind::process:
    case Job::Kind::custom:
    case Job::Kind::agent:
        return QStringLiteral("Job");
    }
    // Reached only by a value outside the listed kinds.
    return QStringLiteral("Job");
}

// The title reads "<source> <waits> · <title>", e.g. "Agent is blocked · api"; the body falls back
// to a fixed prompt when the job has no note.
Ping stalled(const Job& job, const QString& waits) {
    const QString body = job.note ? *job.note : QStringLiteral("It won't go on until you answer.");
    return Ping{job.source + u' ' + waits + kSeparator + job.title, body, QStringLiteral("stalled"),
                false};
}

// The last component of a file path; trailing slashes do not count.
QString lastComponent(QString path) {
    // A lone "/" is kept, so "/" gives an empty name, while "/a/out/" gives "out".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString finishedBody(const Job& job) {
    return job.note ? job.source + QStringLiteral(": ") + *job.note : job.source;
}

} // namespace

std::optional<Ping> ping(const std::optional<Job>& /*before*/, const Job& after,
                         const QDateTime& now) {
    if (!after.state) return std::nullopt;
    const Job::State& state = *after.state;
    if (const auto* waiting = std::get_if<Job::NeedsYou>(&state)) {
        switch (waiting->reason) {
        case Job::Reason::permission:
            if (!after.personAway) return std::nullopt;
            return stalled(after, QStringLiteral("is waiting for approval"));
        case Job::Reason::input:
            if (!after.personAway) return std::nullopt;
            return stalled(after, QStringLiteral("is waiting for your answer"));
        case Job::Reason::blocked:
            return stalled(after, QStringLiteral("is blocked"));
        }
        return std::nullopt;
    }
    // Agents ping only while they wait on the person; their finishing or failing stays quiet.
    if (after.kind == Job::Kind::agent) return std::nullopt;
    if (std::holds_alternative<Job::Done>(state)) {
        const QString name = after.output ? lastComponent(*after.output) : after.title;
        const QDateTime end = after.endedAt ? *after.endedAt : now;
        // A job started at 0 s and ended at 723 s gives 723.0 seconds; with no end time the span
        // runs to `now`.
        const double seconds = after.startedAt.msecsTo(end) / 1000.0;
        return Ping{finishedKindWord(after.kind) + QStringLiteral(" finished") + kSeparator + name +
                        kSeparator + Format::minutes(seconds),
                    finishedBody(after), QStringLiteral("finished"), false};
    }
    if (std::holds_alternative<Job::Failed>(state)) {
        return Ping{finishedKindWord(after.kind) + QStringLiteral(" failed") + kSeparator +
                        after.title,
                    finishedBody(after), QStringLiteral("finished"), false};
    }
    // Running, stuck and cancelled states give no ping.
    return std::nullopt;
}

} // namespace JobPolicy
