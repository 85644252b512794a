#pragma once
// Long-running processes of the person's own that outlived whatever started them: their parent
// is the user's process launcher (pid 1, or the user's subreaper on this platform), and they
// are no dev servers. Runners, test browsers, scripts under an interpreter, programs from the
// home folder or Homebrew. Pure functions of a process sample, apart from one `ps` run per
// gathering and the runner files they read.

#include "process/ProcRecord.h"
#include "workspace/BackgroundService.h"
#include "workspace/DevServer.h"

#include <map>
#include <optional>
#include <QString>
#include <vector>

namespace BackgroundServices {

// The background services of one process sample, sorted by kind, then name.
std::vector<BackgroundService> gather(const std::map<int32_t, ProcRecord>& records,
                                      const std::vector<DevServer>& servers);

// A short name for what a process runs: for an executable named after its target (node,
// python, ...) the script it runs, read from the redacted command line (as `Shell::commands`
// gave it for the record's pid: a line the process table cut is read whole); otherwise the
// record's name.
QString stepName(const ProcRecord& record, const std::optional<QString>& command);

// Whether a record is the root of a background service, before dev servers are ruled out.
bool isCandidate(const ProcRecord& record);

// P as "~" or "~/..." when it lies in the home folder; otherwise unchanged.
QString homeAbbreviated(const QString& path);

// Names a freshly built service by what its root runs: an Actions runner (its ".runner" file
// and its jobs), a Playwright browser, a script under an interpreter or any other program.
// `command` is the root's command line as `Shell::commands` gave it.
void describe(BackgroundService& service, const ProcRecord& root, const QString& command,
              const std::vector<ProcRecord>& family);

// Fills who started the service from the process responsible for its root, `responsible`
// (below 2 or the root itself: nobody known, the service is left as it is).
void attribute(BackgroundService& service, int32_t pid, int32_t responsible,
               const std::map<int32_t, ProcRecord>& records);
// Prints one "PASS redaction: step: ..." or "FAIL ..." line per case: step names never show a
// secret from their command line.
bool selfTest();

} // namespace BackgroundServices
