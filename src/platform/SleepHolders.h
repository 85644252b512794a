#pragma once
// Other programs' holds against system sleep: which processes keep the machine awake now.

#include <cstdint>
#include <vector>

namespace platform {

class SleepHolders {
public:
    virtual ~SleepHolders() = default;

    // The pids of the processes that hold the machine awake now (a hold against idle or forced
    // system sleep), each once, in the order the system lists them. This program's own holds
    // never appear, also not when a session manager holds them on its behalf. Empty when the
    // system's list cannot be read.
    virtual std::vector<int32_t> holders() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static SleepHolders& current();
    static void install(SleepHolders* holders); // nullptr restores the real one; not owned
};

} // namespace platform
