#pragma once
// TCP sockets that listen for connections, and the processes that hold them.

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

namespace platform {

// One listening socket as one process holds it.
struct Listener {
    int32_t pid = 0;
    // The bound address as a process lister writes it: "127.0.0.1", "[::1]", or "*" for any.
    QString host;
    int port = 0;
    bool operator==(const Listener&) const = default;
};

class ListeningSockets {
public:
    virtual ~ListeningSockets() = default;

    // The listeners held by `pids`, or by every process of this user when `pids` is absent;
    // by pid, then in the order of each process's descriptors. Reads the system: not for the
    // UI thread.
    virtual std::vector<Listener> listeners(const std::optional<std::vector<int32_t>>& pids) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ListeningSockets& current();
    static void install(ListeningSockets* sockets); // nullptr restores the real one; not owned
};

} // namespace platform
