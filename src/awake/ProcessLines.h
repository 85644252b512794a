#pragma once
// Reading the process listing's lines ("<pid> <executable> <command line>") for the agent
// watcher. Pure; callable from any thread.

#include <cstdint>
#include <QString>
#include <vector>

namespace ProcessLines {

struct Line {
    int32_t pid = 0;
    QString rest; // the executable and the full command line
};

// Splits the listing into lines (empty ones dropped). On each, leading spaces are skipped and
// the pid is the text up to the next space, read as a 32-bit decimal number; a line whose pid
// does not read, or is `skipPid`, is left out. The rest is what follows the pid and its spaces.
std::vector<Line> parse(const QString& output, int32_t skipPid);

// The executable of a line's rest: its first word once trimmed, with the listing's escapes of
// spaces and backslashes ("\040", "\134") undone.
QString executable(const QString& rest);

} // namespace ProcessLines
