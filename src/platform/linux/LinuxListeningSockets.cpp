#include "platform/linux/LinuxListeningSockets.h"

#include "platform/ProcessTable.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <QList>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* kListenState = "0A"; // TCP_LISTEN as the tables print it
constexpr qsizetype kMaxTableBytes = 64 * 1024 * 1024;

std::optional<uint32_t> hex32(QByteArrayView text) {
    if (text.size() != 8) return std::nullopt;
    bool ok = false;
    const uint32_t v = QByteArray(text.data(), text.size()).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

// An address as a process lister writes it, from its bytes in network order: "*" for any
// address, an IPv6 one in brackets.
std::optional<QString> hostText(const unsigned char* bytes, bool ipv6) {
    const size_t size = ipv6 ? 16 : 4;
    if (std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }))
        return QStringLiteral("*");
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes, text, sizeof text)) return std::nullopt;
    return ipv6 ? u'[' + QString::fromLatin1(text) + u']' : QString::fromLatin1(text);
}

// The tables print each 32-bit word of an address in the machine's byte order, so the bytes
// of the parsed words are the address's own bytes in network order.
std::optional<QString> hostOf(QByteArrayView hex, bool ipv6) {
    if (hex.size() != (ipv6 ? 32 : 8)) return std::nullopt;
    unsigned char bytes[16] = {};
    for (qsizetype i = 0; i < hex.size() / 8; ++i) {
        const auto word = hex32(hex.sliced(i * 8, 8));
        if (!word) return std::nullopt;
        std::memcpy(bytes + i * 4, &*word, 4);
    }
    return hostText(bytes, ipv6);
}

// Reads the answers to one dump request until its end; false on any failure.
bool readDump(int fd, uint32_t sequence, bool ipv6,
              std::map<uint64_t, LinuxListeningSockets::Socket>& out) {
    alignas(nlmsghdr) char buf[32 * 1024];
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Only the kernel answers; another process may address this socket too.
        if (from.nl_family != AF_NETLINK || from.nl_pid != 0) continue;
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != sequence) continue;
            if (h->nlmsg_type == NLMSG_DONE) return true;
            if (h->nlmsg_type == NLMSG_ERROR) return false;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            if (m->idiag_state != TCP_LISTEN || m->idiag_inode == 0) continue;
            const auto host =
                hostText(reinterpret_cast<const unsigned char*>(m->id.idiag_src), ipv6);
            if (!host) continue;
            out[m->idiag_inode] =
                LinuxListeningSockets::Socket{*host, int(ntohs(m->id.idiag_sport))};
        }
    }
}

// The inode of a descriptor link's target "socket:[N]", or 0.
uint64_t socketInode(const char* target, ssize_t n) {
    static constexpr char prefix[] = "socket:[";
    constexpr ssize_t p = sizeof prefix - 1;
    if (n <= p + 1 || std::memcmp(target, prefix, size_t(p)) != 0 || target[n - 1] != ']') return 0;
    uint64_t v = 0;
    for (ssize_t i = p; i < n - 1; ++i) {
        if (target[i] < '0' || target[i] > '9') return 0;
        v = v * 10 + uint64_t(target[i] - '0');
    }
    return v;
}

bool isNumber(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

std::optional<std::map<uint64_t, LinuxListeningSockets::Socket>>
LinuxListeningSockets::askKernel() {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    // The kernel answers at once; a limit keeps a kernel that never does from holding the
    // caller.
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::map<uint64_t, Socket> out;
    uint32_t sequence = 0;
    for (const uint8_t family : {uint8_t(AF_INET), uint8_t(AF_INET6)}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.header.nlmsg_seq = ++sequence;
        message.request.sdiag_family = family;
        message.request.sdiag_protocol = IPPROTO_TCP;
        message.request.idiag_states = 1u << TCP_LISTEN; // listening sockets only
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) != ssize_t(sizeof message) ||
            !readDump(fd, sequence, family == AF_INET6, out)) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

std::map<uint64_t, LinuxListeningSockets::Socket> LinuxListeningSockets::readTables() {
    const auto table = [](const QString& path) {
        return SmallFile::head(path, kMaxTableBytes).value_or(QByteArray());
    };
    std::map<uint64_t, Socket> sockets = parseTable(table(QStringLiteral("/proc/net/tcp")), false);
    sockets.merge(parseTable(table(QStringLiteral("/proc/net/tcp6")), true));
    return sockets;
}

std::map<uint64_t, LinuxListeningSockets::Socket>
LinuxListeningSockets::parseTable(const QByteArray& text, bool ipv6) {
    std::map<uint64_t, Socket> out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 10 || f[3] != kListenState) continue;
        const QByteArray& local = f[1];
        const qsizetype colon = local.indexOf(':');
        if (colon < 0) continue;
        const auto host = hostOf(QByteArrayView(local).first(colon), ipv6);
        bool portOk = false, inodeOk = false;
        const uint port = local.mid(colon + 1).toUInt(&portOk, 16);
        const qulonglong inode = f[9].toULongLong(&inodeOk);
        if (!host || !portOk || port > 65535 || !inodeOk || inode == 0) continue;
        out[inode] = Socket{*host, int(port)};
    }
    return out;
}

std::vector<Listener>
LinuxListeningSockets::listeners(const std::optional<std::vector<int32_t>>& pids) {
    if (pids && pids->empty()) return {};
    // Asked of the kernel, it walks the listening sockets alone; its tables in /proc list
    // every connection of the machine around them.
    std::map<uint64_t, Socket> sockets;
    if (auto asked = askKernel())
        sockets = std::move(*asked);
    else
        sockets = readTables();

    std::lock_guard lock(mutex_);
    if (sockets.empty()) {
        // Nothing listens: nothing to look for, and nothing known stays true.
        holders_.clear();
        unowned_.clear();
        walked_.clear();
        return {};
    }

    // This user's processes, from the pass the sampler shares, or from a new one.
    const uint32_t ownUid = uint32_t(::getuid());
    auto ownProcesses = [&](double maxAge) {
        std::map<int32_t, double> out;
        if (const auto pass = ProcessTable::current().pass(maxAge)) {
            for (const ProcessReading& r : pass->processes)
                if (r.uid == ownUid) out[r.pid] = r.startTime.value_or(0);
        }
        if (pids)
            for (int32_t pid : *pids)
                if (pid > 0) out.try_emplace(pid, 0.0);
        return out;
    };
    std::map<int32_t, double> candidates = ownProcesses(ProcessTable::sharedPassAge);

    std::unordered_map<uint64_t, std::vector<Holder>> found;
    char target[64];
    auto linkOf = [&](int dirFd, const char* name) -> uint64_t {
        const ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
        return n > 0 ? socketInode(target, n) : 0;
    };
    auto add = [&](uint64_t inode, Holder h) {
        std::vector<Holder>& list = found[inode];
        if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
    };
    std::set<int32_t> walkedNow;
    auto walk = [&](int32_t pid) {
        if (!walkedNow.insert(pid).second) return;
        const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* dir = ::opendir(folder.constData());
        if (!dir) return; // gone, or not ours to read
        const int dirFd = ::dirfd(dir);
        while (dirent* e = ::readdir(dir)) {
            if (!isNumber(e->d_name)) continue;
            const uint64_t inode = linkOf(dirFd, e->d_name);
            if (inode && sockets.count(inode)) add(inode, Holder{pid, std::atoi(e->d_name)});
        }
        ::closedir(dir);
    };

    // Known holders: one link read each confirms that the descriptor still names the socket
    // in the same process.
    for (const auto& [inode, list] : holders_) {
        if (!sockets.count(inode)) continue;
        for (const Holder& h : list) {
            auto c = candidates.find(h.pid);
            auto w = walked_.find(h.pid);
            if (c == candidates.end() || w == walked_.end() || w->second != c->second) continue;
            const QByteArray link =
                "/proc/" + QByteArray::number(h.pid) + "/fd/" + QByteArray::number(h.fd);
            if (linkOf(AT_FDCWD, link.constData()) == inode) add(inode, h);
        }
    }
    // New processes may hold sockets they inherited or opened since.
    for (const auto& [pid, start] : candidates) {
        auto w = walked_.find(pid);
        if (w == walked_.end() || w->second != start) walk(pid);
    }
    // A socket that no walk has looked for, or that lost its known holders, needs them all.
    bool unknown = false;
    for (const auto& [inode, socket] : sockets)
        if (!found.count(inode) && !unowned_.count(inode)) unknown = true;
    if (unknown) {
        // The socket may belong to a process newer than the shared pass.
        for (const auto& [pid, start] : ownProcesses(0))
            candidates.try_emplace(pid, start);
        for (const auto& [pid, start] : candidates)
            walk(pid);
        unowned_.clear();
        for (const auto& [inode, socket] : sockets)
            if (!found.count(inode)) unowned_.insert(inode);
    } else {
        for (auto it = unowned_.begin(); it != unowned_.end();)
            it = sockets.count(*it) && !found.count(*it) ? std::next(it) : unowned_.erase(it);
    }
    walked_ = std::move(candidates);
    holders_ = found;

    struct Row {
        Holder holder;
        const Socket* socket;
    };
    std::vector<Row> rows;
    for (const auto& [inode, list] : found)
        for (const Holder& h : list)
            rows.push_back({h, &sockets.at(inode)});
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.holder < b.holder; });
    std::vector<Listener> out;
    for (const Row& row : rows) {
        if (pids && std::find(pids->begin(), pids->end(), row.holder.pid) == pids->end()) continue;
        out.push_back(Listener{row.holder.pid, row.socket->host, row.socket->port});
    }
    return out;
}

} // namespace platform
