#pragma once
// The developer section of the status snapshot (`agentkit`): the workspace scanner's published
// state and the snapshot's workloads turned into their wire records, with times as whole
// minutes, memory rounded to 0.1 GiB, flags sent only when true, and lists cut to fixed caps
// (16 worktrees, 30 servers, 8 process groups and 8 servers per worktree). Main thread: it
// reads the scanner and touches at most 16 worktree folders.

#include "process/Workload.h"
#include "record/AgentKit.h"
#include "workspace/BackgroundService.h"
#include "workspace/DevServer.h"
#include "workspace/RunnerJobs.h"

#include <map>
#include <QDateTime>
#include <QString>
#include <vector>

class AgentScanner;
class ProcessMonitor;

namespace WorkspaceSection {

// The section for the snapshot's workloads (this program's own left out by the caller), from
// the process monitor's scanner and activity tracker; the clock is read once.
AgentKit agentKitPayload(const std::vector<Workload>& workloads, const ProcessMonitor& monitor);

// The same with the sources and the moment given: `quietMinutes` by workload key.
AgentKit agentKitPayload(const std::vector<Workload>& workloads, const AgentScanner& scanner,
                         const std::map<QString, int>& quietMinutes, const QDateTime& now);

// One worktree workload: its figures, its quiet and active minutes, and, from its root folder,
// branch, project, progress file and whether the folder is gone; `leftover` when no agent runs
// and the work is finished or unreported, `stopped` when no agent runs but work is open.
WorkloadInfo worktreeInfo(const Workload& workload, const AgentScanner& scanner,
                          const std::map<QString, int>& quietMinutes, const QDateTime& now);

// One dev server, with the HTTPS link of its first port that has one.
DevServerInfo devServerInfo(const DevServer& server, const std::map<int, QString>& httpsLinks,
                            const QDateTime& now);

// One background service: busy with a current job or a start of its current work, a GitHub
// runner's repository address, CPU rounded, `byGone` only when true.
RunnerInfo runnerInfo(const BackgroundService& service, const QDateTime& now);

// A runner's job, its times as whole minutes.
RunnerJob wire(const RunnerJobs::Job& job, const QDateTime& now);

// The web root that a GitHub runner's "owner/repository" detail follows.
inline const QString gitHubRoot = QStringLiteral("https://github.com/");

// GiB to 0.1, halves away from zero.
double roundedMemory(double gb);
// Toward zero; 0 for a value that is not a number or out of range.
qint64 truncated(double value);

} // namespace WorkspaceSection
