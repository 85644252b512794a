/*
 * Reports no job updates on any poll, whatever its specifications hold.
 */
#include "jobs/UserDefinedDetector.h"

std::vector<JobUpdate> UserDefinedDetector::poll(const QDateTime& /*now*/,
                                                 const JobTable& /*jobs*/) {
    return {};
}
