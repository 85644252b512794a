#pragma once
#include "platform/ListeningSockets.h"

#include <map>
#include <mutex>
#include <QByteArray>
#include <set>
#include <unordered_map>

namespace platform {

// Listening sockets from the kernel's socket diagnostics (asked for listening TCP sockets only,
// as `ss -l` asks), else from its TCP tables (/proc/net/tcp and tcp6), matched to their
// processes through the descriptor links of this user's processes (others' cannot be read).
// Walking every process's descriptors is the costly part, so what a walk found is kept: a
// socket's known holders are checked with one link read each, only processes that are new
// since the last call are walked, and all of them only when a socket appears that no walk
// has looked for yet.
class LinuxListeningSockets : public ListeningSockets {
public:
    std::vector<Listener> listeners(const std::optional<std::vector<int32_t>>& pids) override;

    // The listening sockets of one TCP table's text, by inode; other states and malformed
    // lines are skipped. Exposed for tests.
    struct Socket {
        QString host;
        int port = 0;
    };
    static std::map<uint64_t, Socket> parseTable(const QByteArray& text, bool ipv6);
    // The listening TCP sockets of this network namespace, IPv4 and IPv6, by inode, from the
    // kernel's socket diagnostics; absent where they do not answer.
    static std::optional<std::map<uint64_t, Socket>> askKernel();
    // The same from the TCP tables in /proc.
    static std::map<uint64_t, Socket> readTables();

private:
    struct Holder {
        int32_t pid = 0;
        int fd = 0;
        bool operator<(const Holder& o) const { return pid != o.pid ? pid < o.pid : fd < o.fd; }
        bool operator==(const Holder&) const = default;
    };

    std::mutex mutex_;
    std::unordered_map<uint64_t, std::vector<Holder>> holders_;
    std::set<uint64_t> unowned_; // listening, but in no descriptor of ours when last looked for
    std::map<int32_t, double> walked_; // pid -> start time of the processes already walked
};

} // namespace platform
