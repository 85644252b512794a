#pragma once
// The developers' plain-text view of the machine's work: every workload with its CPU, memory
// and processes; for a worktree its branch, progress file, tools and ports; then the git state
// of every repository whose linked worktrees are busy. Read-only.

#include "process/ProcRecord.h"
#include "process/Workload.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace WorkloadReport {

// The report's lines for one reading (`records` is that reading's process table).
QStringList lines(const std::vector<Workload>& workloads, const std::vector<ProcRecord>& records,
                  const QDateTime& now);

// Two readings `seconds` apart (the calling thread sleeps between them), then the report of
// the second one to standard output.
void print(double seconds = 5.0);

} // namespace WorkloadReport
