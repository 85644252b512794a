#pragma once
// Full command lines of running processes, as a process lister prints them
// (`ps -o pid=,command=`): the arguments joined by spaces, "[<short name>]" for a process
// without any.

#include <cstdint>
#include <map>
#include <QString>
#include <vector>

namespace platform {

class CommandLines {
public:
    virtual ~CommandLines() = default;

    // The command lines of the given pids; pids that are not running are absent. May read the
    // system: not for the UI thread.
    virtual std::map<int32_t, QString> of(const std::vector<int32_t>& pids) = 0;
    // The same from what the process table's newest pass already holds; pids it does not hold
    // are absent. Reads nothing, so the UI thread may ask.
    virtual std::map<int32_t, QString> known(const std::vector<int32_t>& pids) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static CommandLines& current();
    static void install(CommandLines* lines); // nullptr restores the real one; not owned
};

} // namespace platform
