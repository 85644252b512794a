#include "platform/linux/LinuxProcessTable.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint64_t kKernelThreadFlag = 0x00200000; // PF_KTHREAD

// Reads a small /proc file whole; absent when it cannot be opened.
std::optional<QByteArray> readProcFile(const QByteArray& path) {
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, n);
        if (out.size() > (1 << 20)) break;
    }
    ::close(fd);
    return out;
}

std::optional<QString> readLink(const QByteArray& path) {
    QByteArray buf(4096, '\0');
    ssize_t n = ::readlink(path.constData(), buf.data(), buf.size());
    if (n <= 0) return std::nullopt;
    buf.truncate(n);
    return QString::fromUtf8(buf);
}

QByteArray procPath(int32_t pid, const char* leaf) {
    return "/proc/" + QByteArray::number(pid) + "/" + leaf;
}

long clockTicks() {
    static const long ticks = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100;
    }();
    return ticks;
}

// Boot time is read once per run, so a clock step cannot move the start times we compute.
double bootTime() {
    static const double boot = [] {
        auto stat = readProcFile("/proc/stat");
        if (!stat) return 0.0;
        for (const QByteArray& line : stat->split('\n')) {
            if (line.startsWith("btime ")) return line.mid(6).trimmed().toDouble();
        }
        return 0.0;
    }();
    return boot;
}

} // namespace

std::optional<LinuxProcessTable::Stat> LinuxProcessTable::parseStat(const QByteArray& text) {
    // "pid (comm) state ppid ..." where comm may itself hold spaces and parentheses.
    int open = text.indexOf('(');
    int close = text.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    Stat s;
    s.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    const QList<QByteArray> f = text.mid(close + 1).simplified().split(' ');
    // f[0] is field 3 (state); field N is f[N - 3].
    if (f.size() < 20) return std::nullopt;
    bool ok = true, all = true;
    auto num = [&](int field) {
        uint64_t v = f[field - 3].toULongLong(&ok);
        all = all && ok;
        return v;
    };
    s.state = f[0].isEmpty() ? '?' : f[0][0];
    s.ppid = static_cast<int32_t>(f[1].toInt(&ok));
    all = all && ok;
    s.flags = num(9);
    s.utime = num(14);
    s.stime = num(15);
    s.starttime = num(22);
    if (!all) return std::nullopt;
    return s;
}

std::vector<int32_t> LinuxProcessTable::pids() {
    std::vector<int32_t> out;
    DIR* dir = ::opendir("/proc");
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        bool ok = false;
        int32_t pid = QByteArray(e->d_name).toInt(&ok);
        if (!ok || pid <= 0) continue;
        auto text = readProcFile(procPath(pid, "stat"));
        if (!text) continue; // gone between listing and reading
        auto st = parseStat(*text);
        if (!st || (st->flags & kKernelThreadFlag)) continue;
        out.push_back(pid);
    }
    ::closedir(dir);
    return out;
}

std::optional<ProcessIdentity> LinuxProcessTable::identity(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = readProcFile(procPath(pid, "stat"));
    if (!text) return std::nullopt;
    auto st = parseStat(*text);
    if (!st) return std::nullopt;
    struct stat info{};
    if (::stat(procPath(pid, "").constData(), &info) != 0) return std::nullopt;
    ProcessIdentity id;
    id.ppid = st->ppid;
    id.uid = info.st_uid;
    id.shortName = st->comm;
    id.startTime = bootTime() + double(st->starttime) / double(clockTicks());
    return id;
}

std::optional<QString> LinuxProcessTable::executablePath(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto path = readLink(procPath(pid, "exe"));
    if (!path) return std::nullopt;
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path->endsWith(deleted)) path->chop(deleted.size());
    return path;
}

std::optional<QString> LinuxProcessTable::workingFolder(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return readLink(procPath(pid, "cwd"));
}

std::optional<ResourceUsage> LinuxProcessTable::resourceUsage(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto statText = readProcFile(procPath(pid, "stat"));
    if (!statText) return std::nullopt;
    auto st = parseStat(*statText);
    if (!st) return std::nullopt;
    ResourceUsage u;
    u.cpuTimeNs = (st->utime + st->stime) * (1'000'000'000ull / uint64_t(clockTicks()));

    static const uint64_t pageSize = uint64_t(::sysconf(_SC_PAGESIZE));
    if (auto statm = readProcFile(procPath(pid, "statm"))) {
        const QList<QByteArray> f = statm->simplified().split(' ');
        if (f.size() >= 3) {
            uint64_t resident = f[1].toULongLong(), shared = f[2].toULongLong();
            u.footprint = (resident > shared ? resident - shared : 0) * pageSize;
        }
    }
    // Another user's process hides its io file; its disk bytes then read as 0.
    if (auto io = readProcFile(procPath(pid, "io"))) {
        for (const QByteArray& line : io->split('\n')) {
            if (line.startsWith("read_bytes:") || line.startsWith("write_bytes:"))
                u.diskBytes += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
        }
    }
    return u;
}

} // namespace platform
