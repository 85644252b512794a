#pragma once
// The process table as text, one line per process: its pid, its executable and its full
// command line, as a process lister prints them.

#include <optional>
#include <QString>

namespace platform {

class ProcessListing {
public:
    virtual ~ProcessListing() = default;

    // Lines of "<pid> <executable> <command line>", separated by "\n". The executable is its
    // path, or the kernel's short name when the path cannot be read; a space or backslash in
    // it is written as "\040" or "\134", so that it stays one word. Absent when no listing can
    // be made at all.
    virtual std::optional<QString> listing() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ProcessListing& current();
    static void install(ProcessListing* listing); // nullptr restores the real one; not owned
};

} // namespace platform
