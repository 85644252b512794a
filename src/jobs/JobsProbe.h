#pragma once
// The developers' look at the sleep-assertion detector on this machine: who holds it awake now,
// then every job the detector lists, printed again whenever its facts change. The detector
// runs with short thresholds (listed after 5 s, followed for 6 s) and no busy-apps log.

#include <QStringList>

namespace JobsProbe {

// The probe's duration from the command line: the argument after the first "--probe-jobs"
// read as seconds; 60 when there is none or it is not a number.
double seconds(const QStringList& arguments);

// Prints "holding now: <name> pid <pid> <bundle id>" per holder, then ticks a registry with the
// detector once a second until the time is up, printing a job line whenever a job is new or
// its facts changed. Returns the exit code (0).
int run(double seconds);

} // namespace JobsProbe
