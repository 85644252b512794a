#pragma once
// Which running process is an agent, from everything a process table tells about it: the
// catalogue's executable rules on its executable path and name, and its patterns on the
// command line. An agent is often not its own executable: npm installs run Claude Code as
// `node …/claude-code/cli.js`, `npx` and `bunx` start one from a package name, Codex runs
// under node. Callable from any thread; only `agentOf` of a cut reading reads the system.

#include "agents/AgentCatalog.h"

#include <cstddef>
#include <cstdint>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {
struct ProcessPass;
struct ProcessReading;
} // namespace platform

namespace AgentProcesses {

// The agent a process is, or null. `executablePath`, `shortName` (the kernel's name of the
// process, which a script or a titled process sets) and `arguments` (as the process has them,
// the program first) may each be empty. In this order: the catalogue's rule on the executable
// path; an exact executable name as the short name or as the program; a pattern in the
// program's path, or a pattern with a space ("ollama run") at the start of the arguments; and,
// when the program is an interpreter or a package runner, the same rules on what it runs (its
// script, module or package). A lone argument holding spaces may be a title the process wrote
// over its arguments, and is also read as words.
const AgentCatalog::Entry* agentOf(const QString& executablePath, const QString& shortName,
                                   const QStringList& arguments);

// The agent of a process as one pass over the table read it. The answer is kept for as long as
// the table's stamp of that pid stays (the same program, read once), so a pass costs a look-up
// per process; a process new to the table is worked out once. Where the table cut the command
// line and the rules get to the cut (a script after a long run of options), the whole line is
// read then: not for the UI thread.
const AgentCatalog::Entry* agentOf(const platform::ProcessReading& reading);
// The same without reading anything, for the UI thread: where the rules would need the rest of
// a cut line, the answer of its start, which is not kept.
const AgentCatalog::Entry* knownAgentOf(const platform::ProcessReading& reading);

// The arguments of a reading as the table gives them; where it cannot, its command line's
// words.
QStringList argumentsOf(const platform::ProcessReading& reading);

// What the recogniser keeps at most, in bytes: its answers are known by a digest of the program
// and its arguments (never by the arguments themselves) and by pid and stamp, both in entries
// of a fixed size, so no command line, however long, makes them grow.
constexpr size_t memoBytes = 2 * 1024 * 1024;
// The bytes the recogniser keeps now (for measuring).
size_t keptBytes();

// The working folders of the processes of `agent` (a catalogue id) in a pass over the process
// table, each once, in table order; `skipPid` (the program itself) is left out. Reads nothing
// (`knownAgentOf`), so the UI thread may ask.
std::vector<QString> folders(const platform::ProcessPass& pass, const QString& agent,
                             int32_t skipPid);

} // namespace AgentProcesses
