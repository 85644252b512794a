/*
 * Applies one report to a table: store by id, or erase.
 */
#include "jobs/JobUpdate.h"

void JobUpdate::applyTo(JobTable& table) const {
    if (const Job* job = upserted())
        table.insert_or_assign(job->id, *job);
    else if (const QString* id = removed())
        table.erase(*id);
}
