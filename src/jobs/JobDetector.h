#pragma once
// A source of jobs that the registry polls once per tick. Detectors keep their own state
// between polls, so they are objects, not values.

#include "jobs/Job.h"
#include "jobs/JobUpdate.h"

#include <QDateTime>
#include <QString>
#include <vector>

class JobDetector {
public:
    virtual ~JobDetector() = default;

    // The tag that the detector's jobs carry in `detector` ("exact:claude-code").
    virtual QString name() const = 0;
    // Whether states come from the source itself; the registry strips state and personAway
    // from the jobs of a detector that is not exact.
    virtual bool isExact() const = 0;
    // One detection pass on the main thread. `jobs` already holds what the detectors polled
    // before this one reported in the same tick.
    virtual std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) = 0;
    // Told once the registry polls on its own timer: from then on a detector may read ahead,
    // off the main thread, what its polls will take.
    virtual void started() {}
};
