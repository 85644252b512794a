#pragma once
// The one classifier that names the tool a command line runs, and the details of what runs in
// each worktree (its processes by tool, its listening ports).

#include "process/ProcRecord.h"
#include "workspace/WorktreeDetail.h"

#include <cstdint>
#include <map>
#include <QString>
#include <vector>

namespace WorktreeProcesses {

// The tool a full command line runs: "Next.js", "Vite", "Tests", "Claude", "Node", or the
// executable's own name (at most 24 characters, lower case). Empty only for an empty line.
QString classify(const QString& command);
// The same for `command`, the command line of `pid` as `Shell::commands` gave it: where that is
// the start the process table kept of a long line, the tool is named from the whole line (a
// framework past a long run of options). Reads the system: not for the UI thread.
QString classify(int32_t pid, const QString& command);

// The executable part of a command line: the first word, or for an application bundle the
// bundle path through its executable's name (spaces in the bundle path stay).
QString executable(const QString& command);

// For each key, what its pids run. One ps and one lsof run cover every key. Every key gets a
// detail, even one without pids; with no pids at all the answer is empty.
std::map<QString, WorktreeDetail> gather(const std::map<QString, std::vector<int32_t>>& pidsByKey,
                                         const std::map<int32_t, ProcRecord>& records);

// Prints one "PASS classify: ..." or "FAIL classify: ..." line per case, then runs the agent
// catalogue's own self-test and checks that a scan of no pids finds no ports.
bool selfTest();

} // namespace WorktreeProcesses
