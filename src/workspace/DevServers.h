#pragma once
// Finds the dev servers of one process sample: the person's own listeners that run inside a
// project folder under the home folder.

#include "process/ProcRecord.h"
#include "workspace/DevServer.h"

#include <map>
#include <optional>
#include <QString>
#include <vector>

namespace DevServers {

// What kind of server a process is, from its full command line when known (as `Shell::commands`
// gave it for the record's pid: a line the process table cut is read whole), else from its
// record's executable path or name.
QString kind(const std::optional<QString>& command, const ProcRecord& record);

// The dev servers of the sample, by project, checkout and first port. Runs lsof once and ps
// once for all candidates.
std::vector<DevServer> gather(const std::map<int32_t, ProcRecord>& records);

// `folder` with the home folder written as "~".
QString abbreviated(const QString& folder, const QString& home);

} // namespace DevServers
