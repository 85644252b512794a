#pragma once
// What a detector reports in one poll: a job to insert or replace, or the id of one to forget.

#include "jobs/Job.h"

#include <QString>
#include <variant>

struct JobUpdate {
    struct Upsert {
        Job job;
        bool operator==(const Upsert&) const = default;
    };
    struct Remove {
        QString id;
        bool operator==(const Remove&) const = default;
    };

    std::variant<Upsert, Remove> change;

    static JobUpdate upsert(Job job) { return JobUpdate{Upsert{std::move(job)}}; }
    static JobUpdate remove(QString id) { return JobUpdate{Remove{std::move(id)}}; }

    const Job* upserted() const {
        const auto* u = std::get_if<Upsert>(&change);
        return u ? &u->job : nullptr;
    }
    const QString* removed() const {
        const auto* r = std::get_if<Remove>(&change);
        return r ? &r->id : nullptr;
    }
    // Stores an upsert under its id or deletes a removed id.
    void applyTo(JobTable& table) const;

    bool operator==(const JobUpdate&) const = default;
};
