#pragma once
// The processes the agent watcher looks through: the process table's pass, as its readings
// stand (nothing is turned into text and read again).

#include <memory>

namespace platform {

struct ProcessPass;

class ProcessListing {
public:
    virtual ~ProcessListing() = default;

    // The newest pass over the process table while it is young, else a new one; null when no
    // listing can be made at all. Reads the system: not for the UI thread.
    virtual std::shared_ptr<const ProcessPass> pass() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ProcessListing& current();
    static void install(ProcessListing* listing); // nullptr restores the real one; not owned
};

} // namespace platform
