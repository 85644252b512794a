#pragma once
// Whether a change of a job deserves a notification, and its words.

#include "jobs/Job.h"

#include <optional>
#include <QDateTime>
#include <QString>

namespace JobPolicy {

struct Ping {
    QString title;
    QString body;
    QString kind; // "stalled" or "finished"
    bool critical = false;

    bool operator==(const Ping&) const = default;
};

// Decided by `after` alone. `now` stands in for the end of a finished job that has no end time.
std::optional<Ping> ping(const std::optional<Job>& before, const Job& after,
                         const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace JobPolicy
