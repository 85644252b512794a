#pragma once
// A process as the agent watcher's patterns read it: one line of its executable and its full
// command line, as a process lister prints them. Pure; callable from any thread.

#include <QString>

namespace platform {
struct ProcessReading;
}

namespace ProcessLines {

// The executable a process lister names: the path, else the kernel's short name (another
// user's process hides its path); empty when neither is known.
QString executable(const platform::ProcessReading& reading);

// The executable with spaces and backslashes written as "\040" and "\134", so that it stays
// one word, and control characters as "?".
QString escapeExecutable(const QString& executable);

// "<executable> <command line>": the escaped executable, a space, and the command line
// ("[<short name>]" for a process without one).
QString line(const platform::ProcessReading& reading);

} // namespace ProcessLines
