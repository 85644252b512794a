#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <QByteArray>
#include <QList>
#include <QStringDecoder>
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

// Reads a /proc file below `dirFd` with a single read: these files are produced whole on the
// first read, so one call into a buffer larger than the file gets all of it. Returns the
// length, or -1 when the file cannot be opened or read.
// With `owner`, the file's owner too, read from the open file: every file of a process's folder
// in /proc belongs to the process's owner, and this costs no second look-up of its path.
ssize_t readAt(int dirFd, const char* name, char* buf, size_t cap,
               std::optional<uid_t>* owner = nullptr) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    ssize_t n;
    do
        n = ::read(fd, buf, cap - 1);
    while (n < 0 && errno == EINTR);
    if (owner) {
        struct stat st {};
        if (n >= 0 && ::fstat(fd, &st) == 0) *owner = st.st_uid;
    }
    ::close(fd);
    if (n >= 0) buf[n] = '\0';
    return n;
}

std::optional<QString> readLinkAt(int dirFd, const char* name) {
    char buf[4096];
    ssize_t n = ::readlinkat(dirFd, name, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    return QString::fromUtf8(buf, n);
}

// Past its first LinuxProcessTable::maxCommandBytes a command line is cut, as kernels before
// 4.2 cut it: every reader keeps what the pass read for as long as the process lives, and a few
// hundred processes with 100 KB of arguments each would otherwise hold hundreds of megabytes.
// What the program shows of a command line (the program, the script it runs, the flags it is
// known by) stands well inside it; what it looks for anywhere in one is found in the whole line,
// read again (`wholeCommand`).
constexpr qsizetype kMaxCommandBytes = LinuxProcessTable::maxCommandBytes;
// A whole command line is read up to this: the kernel lets the arguments and the environment
// together take a quarter of the stack limit, 2 MB under the usual 8 MB.
constexpr qsizetype kMaxWholeCommandBytes = 8 * 1024 * 1024;

ssize_t readSome(int fd, char* buf, size_t size) {
    ssize_t n;
    do
        n = ::read(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// The cmdline file below `dirFd`: whole when it holds at most kMaxCommandBytes, else what
// `cutCommandLine` keeps of it, with `cut` set.
QByteArray readCmdlineAt(int dirFd, bool& cut) {
    cut = false;
    const int fd = ::openat(dirFd, "cmdline", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    char buf[kMaxCommandBytes + 1];
    qsizetype size = 0;
    while (size < qsizetype(sizeof buf)) {
        const ssize_t n = readSome(fd, buf + size, sizeof buf - size_t(size));
        if (n <= 0) break;
        size += n;
    }
    if (size == qsizetype(sizeof buf)) {
        // One more argument starts past the kept bytes; or only the NULs that a process that
        // retitled itself pads its old arguments with follow, and the line is whole.
        cut = buf[kMaxCommandBytes] != '\0';
        char rest[4096];
        for (ssize_t n; !cut && (n = readSome(fd, rest, sizeof rest)) > 0;)
            cut = std::any_of(rest, rest + n, [](char c) { return c != '\0'; });
    }
    ::close(fd);
    const QByteArray bytes(buf, size);
    return cut ? LinuxProcessTable::cutCommandLine(bytes) : bytes;
}

// The whole cmdline file below `dirFd`, up to kMaxWholeCommandBytes, decoded into `text` in
// pieces (its room is used again; no copy of the bytes is made); false when it cannot be opened.
bool readWholeCmdlineAt(int dirFd, QString& text) {
    text.resize(0);
    const int fd = ::openat(dirFd, "cmdline", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    // As QString::fromUtf8 decodes: a byte-order mark at the start stays.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    char chunk[16 * 1024];
    for (qsizetype total = 0; total < kMaxWholeCommandBytes;) {
        const ssize_t n = readSome(
            fd, chunk, size_t(std::min(qsizetype(sizeof chunk), kMaxWholeCommandBytes - total)));
        if (n <= 0) break;
        total += n;
        // A byte gives at most one UTF-16 unit.
        const qsizetype size = text.size();
        text.resize(size + n);
        const QChar* end = decoder.appendToBuffer(text.data() + size, QByteArrayView(chunk, n));
        text.resize(end - text.constData());
    }
    ::close(fd);
    return true;
}

// What a process lister shows of the arguments in `text` (decoded, apart by NULs), in place:
// separators and newlines as spaces (a newline must not start a line of its own), other
// control characters as "?"; "[<short name>]" when there are none, " <defunct>" after it for a
// zombie.
void showAsListed(QString& text, const QString& shortName, bool zombie) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() == 0)
        --end;
    text.truncate(end);
    if (text.isEmpty()) {
        text = QStringLiteral("[") + shortName + QStringLiteral("]");
        if (zombie) text += QStringLiteral(" <defunct>");
        return;
    }
    for (QChar& c : text) {
        if (c.unicode() == 0 || c == u'\n')
            c = u' ';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
}

// The arguments in `text` (decoded, apart by NULs), as `argumentList` gives them.
QStringList argumentsIn(QStringView text) {
    while (!text.isEmpty() && text.back().unicode() == 0)
        text.chop(1);
    QStringList out;
    if (text.isEmpty()) return out;
    for (qsizetype start = 0;;) {
        const qsizetype stop = text.indexOf(QChar(0), start);
        if (stop < 0) {
            out << text.mid(start).toString();
            return out;
        }
        out << text.mid(start, stop - start).toString();
        start = stop + 1;
    }
}

std::optional<QString> readLink(const QByteArray& path) {
    return readLinkAt(AT_FDCWD, path.constData());
}

// The kernel marks the link of an executable replaced on disk; the path is still the one the
// process runs from.
void dropDeletedSuffix(QString& path) {
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted)) path.chop(deleted.size());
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

uint64_t pageSize() {
    static const uint64_t size = [] {
        long s = ::sysconf(_SC_PAGESIZE);
        return uint64_t(s > 0 ? s : 4096);
    }();
    return size;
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

// Seconds since boot on the clock that /proc's start times count on.
double secondsSinceBoot() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool parseUnsigned(const char* b, const char* e, uint64_t& out) {
    if (b == e) return false;
    uint64_t v = 0;
    for (const char* p = b; p != e; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t d = uint64_t(*p - '0');
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Writes `value` in decimal with its terminating NUL into `out` (room for 11 bytes); its
// length. Every pid of a pass is named this way, twice or more.
size_t decimal(char* out, uint32_t value) {
    char digits[10];
    size_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return n;
}

// Spaces, line ends and tabs (the kernel writes no other control characters in these files):
// one comparison, since every stat line is walked character by character on every pass.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The fields of a stat line that the table uses, parsed in place without allocating.
struct RawStat {
    const char* comm = nullptr;
    size_t commLength = 0;
    char state = '?';
    int32_t ppid = 0;
    uint64_t flags = 0, utime = 0, stime = 0, starttime = 0;
    // Resident pages, as statm counts them.
    uint64_t residentPages = 0;
    // Where the arguments lie in the process's memory; a new program (an exec) puts them
    // elsewhere. 0 where the kernel does not show them (another user's process, old kernels).
    uint64_t argStart = 0, argEnd = 0;
};

bool parseRawStat(const char* text, size_t size, RawStat& s) {
    // "pid (comm) state ppid ..." where comm may itself hold spaces and parentheses.
    const char* end = text + size;
    const char* open = static_cast<const char*>(std::memchr(text, '(', size));
    const char* close = static_cast<const char*>(memrchr(text, ')', size));
    if (!open || !close || close < open) return false;
    s.comm = open + 1;
    s.commLength = size_t(close - open - 1);
    // Walk the fields after the name; field N of the line is the (N - 3)th here.
    const char* p = close + 1;
    int index = 0;
    bool ok = true;
    while (p < end && index <= 46) {
        while (p < end && isBlank(*p))
            ++p;
        if (p >= end) break;
        const char* b = p;
        while (p < end && !isBlank(*p))
            ++p;
        switch (index) {
        case 0:
            s.state = *b;
            break;
        case 1: {
            const bool negative = *b == '-';
            uint64_t v = 0;
            ok = ok && parseUnsigned(b + (negative ? 1 : 0), p, v) && v <= 0x7fffffffu;
            s.ppid = negative ? -int32_t(v) : int32_t(v);
            break;
        }
        case 6:
            ok = ok && parseUnsigned(b, p, s.flags);
            break;
        case 11:
            ok = ok && parseUnsigned(b, p, s.utime);
            break;
        case 12:
            ok = ok && parseUnsigned(b, p, s.stime);
            break;
        case 19:
            ok = ok && parseUnsigned(b, p, s.starttime);
            break;
        case 21:
            if (!parseUnsigned(b, p, s.residentPages)) s.residentPages = 0;
            break;
        case 45:
            if (!parseUnsigned(b, p, s.argStart)) s.argStart = 0;
            break;
        case 46:
            if (!parseUnsigned(b, p, s.argEnd)) s.argEnd = 0;
            break;
        default:
            break;
        }
        ++index;
    }
    return ok && index >= 20;
}

// "read_bytes: N" plus "write_bytes: N" of an io file; the lines are matched from their
// start, since "cancelled_write_bytes:" also ends in "write_bytes:".
uint64_t diskBytes(const char* text, size_t size) {
    uint64_t total = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd) lineEnd = end;
        const size_t len = size_t(lineEnd - p);
        for (const char* key : {"read_bytes:", "write_bytes:"}) {
            const size_t k = std::strlen(key);
            if (len > k && std::memcmp(p, key, k) == 0) {
                const char* b = p + k;
                while (b < lineEnd && *b == ' ')
                    ++b;
                uint64_t v = 0;
                if (parseUnsigned(b, lineEnd, v)) total += v;
            }
        }
        p = lineEnd + 1;
    }
    return total;
}

// Footprint from statm: resident minus shared pages.
std::optional<uint64_t> footprintFromStatm(const char* text, size_t size) {
    const char* p = text;
    const char* end = text + size;
    uint64_t f[3] = {};
    for (int i = 0; i < 3; ++i) {
        while (p < end && isBlank(*p))
            ++p;
        const char* b = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (!parseUnsigned(b, p, f[i])) return std::nullopt;
    }
    return (f[1] > f[2] ? f[1] - f[2] : 0) * pageSize();
}

} // namespace

std::optional<LinuxProcessTable::Stat> LinuxProcessTable::parseStat(const QByteArray& text) {
    RawStat raw;
    if (!parseRawStat(text.constData(), size_t(text.size()), raw)) return std::nullopt;
    Stat s;
    s.comm = QString::fromUtf8(raw.comm, qsizetype(raw.commLength));
    s.state = raw.state;
    s.ppid = raw.ppid;
    s.flags = raw.flags;
    s.utime = raw.utime;
    s.stime = raw.stime;
    s.starttime = raw.starttime;
    return s;
}

uint64_t LinuxProcessTable::parseDiskBytes(const QByteArray& text) {
    return diskBytes(text.constData(), size_t(text.size()));
}

QString LinuxProcessTable::commandText(const QByteArray& cmdline, const QString& shortName,
                                       bool zombie) {
    QString text = QString::fromUtf8(cmdline);
    showAsListed(text, shortName, zombie);
    return text;
}

QByteArray LinuxProcessTable::cutCommandLine(const QByteArray& start) {
    // The first byte left out, and where the argument it falls in begins.
    const qsizetype cut = std::min(start.size(), maxCommandBytes);
    qsizetype argument = cut;
    while (argument > 0 && start[argument - 1] != '\0')
        --argument;
    qsizetype keep = argument;
    if (cut < start.size() && start[cut] == '\0') {
        keep = cut + 1; // that argument ends right at the cut: it stays whole
    } else {
        // A word ends at a space or a line end (shown as a space): the words of the argument
        // that end before the cut stay. No part of a word is kept, so a token or a password
        // the cut falls in is never shown in part.
        for (qsizetype i = cut - 1; i >= argument; --i) {
            if (start[i] == ' ' || start[i] == '\n') {
                keep = i + 1;
                break;
            }
        }
    }
    return start.left(keep) + cutMark().toUtf8();
}

QStringList LinuxProcessTable::argumentList(const QByteArray& cmdline) {
    return argumentsIn(QString::fromUtf8(cmdline));
}

std::optional<QString> LinuxProcessTable::commandLine(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    const int pidFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) return std::nullopt;
    char buf[4096];
    RawStat st;
    const ssize_t n = readAt(pidFd, "stat", buf, sizeof buf);
    if (n <= 0 || !parseRawStat(buf, size_t(n), st)) {
        ::close(pidFd);
        return std::nullopt;
    }
    bool cut = false;
    const QByteArray cmdline = readCmdlineAt(pidFd, cut);
    ::close(pidFd);
    return commandText(cmdline, QString::fromUtf8(st.comm, qsizetype(st.commLength)),
                       st.state == 'Z');
}

bool LinuxProcessTable::wholeCommand(int32_t pid, uint64_t programStamp, WholeCommand& into,
                                     bool arguments) {
    if (pid <= 0 || programStamp == 0) return false;
    Kept expected;
    {
        std::lock_guard keeping(keptMutex_);
        const auto known = kept_.find(pid);
        if (known == kept_.end() || known->second.programStamp != programStamp) return false;
        expected.startTicks = known->second.startTicks;
        expected.shortName = known->second.shortName;
        expected.argStart = known->second.argStart;
        expected.argEnd = known->second.argEnd;
    }
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    const int pidFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) return false;
    const bool read = readWholeCmdlineAt(pidFd, into.command);
    // Read after the arguments, through the same folder: a process that runs another program
    // since the pass (its arguments elsewhere) is no longer the one stamped.
    char buf[4096];
    RawStat st;
    const ssize_t n = readAt(pidFd, "stat", buf, sizeof buf);
    ::close(pidFd);
    if (!read || n <= 0 || !parseRawStat(buf, size_t(n), st) || st.state == 'Z' ||
        st.starttime != expected.startTicks || st.argStart != expected.argStart ||
        st.argEnd != expected.argEnd ||
        !QAnyStringView::equal(QUtf8StringView(st.comm, qsizetype(st.commLength)),
                               expected.shortName))
        return false;
    into.arguments = arguments ? argumentsIn(into.command) : QStringList();
    showAsListed(into.command, expected.shortName, false);
    return true;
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
    struct stat info {};
    if (::stat(procPath(pid, "").constData(), &info) != 0) return std::nullopt;
    ProcessIdentity id;
    id.ppid = st->ppid;
    id.uid = info.st_uid;
    id.shortName = st->comm;
    id.startTime = bootTime() + double(st->starttime) / double(clockTicks());
    id.stopped = st->state == 'T'; // 't' is a tracer's stop, not a signal's
    return id;
}

std::optional<QString> LinuxProcessTable::executablePath(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto path = readLink(procPath(pid, "exe"));
    if (!path) return std::nullopt;
    dropDeletedSuffix(*path);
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
    if (auto statm = readProcFile(procPath(pid, "statm")))
        u.footprint = footprintFromStatm(statm->constData(), size_t(statm->size())).value_or(0);
    // Another user's process hides its io file; its disk bytes then read as 0.
    if (auto io = readProcFile(procPath(pid, "io")))
        u.diskBytes = diskBytes(io->constData(), size_t(io->size()));
    return u;
}

std::optional<std::vector<ProcessReading>> LinuxProcessTable::readAll(size_t limit) {
    DIR* dir = ::opendir("/proc");
    if (!dir) return std::nullopt;
    const int procFd = ::dirfd(dir);
    std::vector<int32_t> listed;
    listed.reserve(1024);
    while (dirent* e = ::readdir(dir)) {
        uint64_t pid = 0;
        const char* name = e->d_name;
        if (parseUnsigned(name, name + std::strlen(name), pid) && pid > 0 && pid <= 0x7fffffff)
            listed.push_back(int32_t(pid));
    }
    if (listed.empty()) {
        ::closedir(dir);
        return std::nullopt;
    }

    const uint64_t nsPerTick = 1'000'000'000ull / uint64_t(clockTicks());
    const double ticksPerSecond = double(clockTicks());
    std::vector<ProcessReading> out;
    out.reserve(std::min(listed.size(), limit));
    std::vector<PackageEnergy::Process> forEnergy;
    forEnergy.reserve(out.capacity());
    char buf[4096];
    std::lock_guard keeping(keptMutex_);
    // What is kept is updated in place; what this pass did not meet goes at its end.
    const uint64_t thisPass = ++passes_;
    const double boot = bootTime();

    for (int32_t pid : listed) {
        if (out.size() >= limit) break;
        char name[32];
        const size_t folderLength = decimal(name, uint32_t(pid));
        RawStat st;
        ssize_t n = 0;
        auto known = kept_.find(pid);
        // A process of the last pass is first read from its stat line alone: most have not run
        // since and kept their pages, and then nothing else of theirs is read but their
        // working folder and owner (their folder in /proc is not even opened).
        bool unchanged = false;
        std::optional<uid_t> owner;
        if (known != kept_.end()) {
            std::memcpy(name + folderLength, "/stat", sizeof "/stat");
            n = readAt(procFd, name, buf, sizeof buf, &owner);
            if (n <= 0 || !parseRawStat(buf, size_t(n), st) || (st.flags & kKernelThreadFlag))
                continue;
            name[folderLength] = '\0';
            const Kept& k = known->second;
            unchanged = k.startTicks == st.starttime && st.state != 'Z' &&
                        k.argStart == st.argStart && k.argEnd == st.argEnd &&
                        k.cpuTimeNs == (st.utime + st.stime) * nsPerTick &&
                        k.residentPages == st.residentPages &&
                        QAnyStringView::equal(QUtf8StringView(st.comm, qsizetype(st.commLength)),
                                              k.shortName);
        }
        int pidFd = -1;
        if (!unchanged) {
            pidFd = ::openat(procFd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (pidFd < 0) continue; // gone since the listing
            // Read (again) through the folder, so that all that is read below is of one process.
            n = readAt(pidFd, "stat", buf, sizeof buf);
            if (n <= 0 || !parseRawStat(buf, size_t(n), st) || (st.flags & kKernelThreadFlag)) {
                ::close(pidFd);
                continue;
            }
        }
        ProcessReading r;
        r.pid = pid;
        r.ppid = st.ppid;
        const QUtf8StringView comm(st.comm, qsizetype(st.commLength));
        if (known != kept_.end() && QAnyStringView::equal(comm, known->second.shortName))
            r.shortName = known->second.shortName;
        else
            r.shortName = comm.toString();
        r.age = secondsSinceBoot() - double(st.starttime) / ticksPerSecond;
        r.usage.cpuTimeNs = (st.utime + st.stime) * nsPerTick;
        r.startTime = boot + double(st.starttime) / ticksPerSecond;
        r.stopped = st.state == 'T'; // 't' is a tracer's stop, not a signal's
        const uint64_t startTicks = st.starttime;

        const bool same = known != kept_.end() && known->second.startTicks == startTicks &&
                          known->second.shortName == *r.shortName &&
                          known->second.argStart == st.argStart &&
                          known->second.argEnd == st.argEnd && st.state != 'Z';
        // The shared pages are counted with the resident ones and move with them: a process
        // that has not run and holds as many pages as at the last pass (most of them) keeps
        // the footprint read then, and its statm is not read again.
        if (same && known->second.cpuTimeNs == r.usage.cpuTimeNs &&
            known->second.residentPages == st.residentPages) {
            r.usage.footprint = known->second.footprint;
        } else {
            // statm is readable for every process that still exists: failing here means it
            // has just ended, and a half-read process is left out.
            n = readAt(pidFd, "statm", buf, sizeof buf);
            auto footprint = n > 0 ? footprintFromStatm(buf, size_t(n)) : std::nullopt;
            if (!footprint) {
                ::close(pidFd);
                continue;
            }
            r.usage.footprint = *footprint;
        }
        if (same) {
            r.path = known->second.path;
            r.command = known->second.command;
            r.arguments = known->second.arguments;
            r.commandCut = known->second.commandCut;
            r.programStamp = known->second.programStamp;
        } else {
            r.programStamp = newProgramStamp();
            r.path = readLinkAt(pidFd, "exe");
            if (r.path) dropDeletedSuffix(*r.path);
            const QByteArray cmdline = readCmdlineAt(pidFd, r.commandCut);
            r.command = commandText(cmdline, *r.shortName, st.state == 'Z');
            r.arguments = argumentList(cmdline);
        }
        // Disk bytes change only by the process's own calls, which take CPU time: a process
        // that has not run since the last pass (most of them, most of the time) keeps what was
        // read then. The counters add up, so bytes done in a moment too short to be charged a
        // tick show at the next pass that reads them.
        const bool idle = same && known->second.cpuTimeNs == r.usage.cpuTimeNs;
        if (idle) {
            r.usage.diskBytes = known->second.diskBytes;
        } else {
            // Another user's process hides its io file; its disk bytes then read as 0.
            n = readAt(pidFd, "io", buf, sizeof buf);
            if (n > 0) r.usage.diskBytes = diskBytes(buf, size_t(n));
        }
        // The working folder and the owner (a set-user-ID call) change without the process
        // running long enough to be charged a tick (a shell that changed folder and waits at
        // its prompt), or without it running at all (a folder renamed above it): read on
        // every pass.
        ssize_t folder = -1;
        if (pidFd >= 0) {
            struct stat folderStat {};
            if (::fstat(pidFd, &folderStat) == 0) r.uid = folderStat.st_uid;
            folder = ::readlinkat(pidFd, "cwd", buf, sizeof buf);
        } else {
            // Unchanged: the owner came with the stat line just read.
            if (owner) r.uid = *owner;
            std::memcpy(name + folderLength, "/cwd", sizeof "/cwd");
            folder = ::readlinkat(procFd, name, buf, sizeof buf);
        }
        if (folder > 0) {
            // Mostly the folder of the last pass: its text is shared rather than made again.
            const QUtf8StringView path(buf, qsizetype(folder));
            if (known != kept_.end() && known->second.cwd &&
                QAnyStringView::equal(path, *known->second.cwd))
                r.cwd = known->second.cwd;
            else
                r.cwd = path.toString();
        }
        if (pidFd >= 0) ::close(pidFd);
        kept_[pid] = Kept{startTicks,
                          *r.shortName,
                          st.argStart,
                          st.argEnd,
                          r.path,
                          *r.command,
                          *r.arguments,
                          r.commandCut,
                          r.usage.cpuTimeNs,
                          r.usage.diskBytes,
                          st.residentPages,
                          r.usage.footprint,
                          r.programStamp,
                          r.cwd,
                          thisPass};

        forEnergy.push_back({pid, startTicks, r.usage.cpuTimeNs});
        out.push_back(std::move(r));
    }
    ::closedir(dir);
    // Only the processes of this pass are kept, so the memory follows the table's size.
    std::erase_if(kept_, [thisPass](const auto& entry) { return entry.second.pass != thisPass; });

    if (auto energies = energy_.share(forEnergy)) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i].usage.energyNj = (*energies)[i];
    }
    return out;
}

} // namespace platform
