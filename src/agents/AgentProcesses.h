#pragma once
// Which running process is an agent, from everything a process table tells about it: the
// catalogue's executable rules on its executable path and name, and its patterns on the
// command line. An agent is often not its own executable: npm installs run Claude Code as
// `node …/claude-code/cli.js`, `npx` and `bunx` start one from a package name, Codex runs
// under node. Pure; callable from any thread.

#include "agents/AgentCatalog.h"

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

// The arguments of a reading as the table gives them; where it cannot, its command line's
// words.
QStringList argumentsOf(const platform::ProcessReading& reading);

// The working folders of the processes of `agent` (a catalogue id) in a pass over the process
// table, each once, in table order; `skipPid` (the program itself) is left out.
std::vector<QString> folders(const platform::ProcessPass& pass, const QString& agent,
                             int32_t skipPid);

} // namespace AgentProcesses
