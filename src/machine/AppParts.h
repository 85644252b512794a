#pragma once
// Splits the processes of one app workload into the parts of a multi-process app (page
// renderers, the GPU process, network and audio services, extension hosts, the app itself,
// other helpers) and sums CPU and memory per part.

#include "record/AppPart.h"
#include "process/ProcRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <QString>
#include <vector>

namespace AppParts {

// The parts of the workload with these pids, busiest first; nothing for a workload of fewer
// than two processes or of a single kind. The command lines of helper processes are taken
// from the shared pass for all those whose kind is not yet known; only the kind is kept, by pid
// and program stamp. Main thread only (the cache has no lock).
std::optional<std::vector<AppPart>> of(const std::vector<int32_t>& pids,
                                       const std::map<int32_t, ProcRecord>& records);

// The kind word of a process from its executable path and command line.
QString kind(const QString& path, const QString& command);

// Runs the fixture cases; prints one FAIL line per failing case, or one PASS line when all
// pass.
bool selfTest();

// Empties the cache of helpers' kinds (tests, benchmarks).
void forgetKinds();
// How many helpers' kinds the cache holds (tests).
size_t cachedKinds();

} // namespace AppParts
