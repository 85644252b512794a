#include "jobs/LiveSystem.h"

#include "agents/AgentCatalog.h"
#include "platform/OffMainThread.h"
#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "platform/SleepHolders.h"
#include "platform/Paths.h"
#include "process/ProcInfo.h"
#include "process/ProcessNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace LiveSystem {
namespace {

// Closes a directory stream however the walk ends.
struct Dir {
    DIR* d = nullptr;
    explicit Dir(const std::string& path) : d(::opendir(path.c_str())) {}
    ~Dir() {
        if (d) ::closedir(d);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
};

bool isNumber(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

std::string procPath(int32_t pid, const char* rest) {
    return "/proc/" + std::to_string(pid) + rest;
}

// The open flags of one descriptor from its fdinfo text ("flags:\t0100001", octal); absent
// when the file cannot be read.
std::optional<long> openFlags(int fdinfoDir, const char* fd) {
    const int f = ::openat(fdinfoDir, fd, O_RDONLY | O_CLOEXEC);
    if (f < 0) return std::nullopt;
    char buf[512];
    const ssize_t n = ::read(f, buf, sizeof buf - 1);
    ::close(f);
    if (n <= 0) return std::nullopt;
    buf[n] = '\0';
    const char* at = std::strstr(buf, "flags:");
    if (!at) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long flags = std::strtol(at + 6, &end, 8);
    if (end == at + 6 || errno != 0) return std::nullopt;
    return flags;
}

// Children from the process table, for kernels without per-task children lists.
std::vector<int32_t> childrenByScan(int32_t pid) {
    std::vector<int32_t> out;
    auto& table = platform::ProcessTable::current();
    for (int32_t candidate : table.pids()) {
        if (out.size() >= childLimit) break;
        const auto id = table.identity(candidate);
        if (id && id->ppid == pid && candidate != pid) out.push_back(candidate);
    }
    return out;
}

QString lastComponent(const QString& path) {
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.constLast();
}

// Programs that keep the machine awake for the command they run or for whoever started them.
bool isKeepAwakeWrapper(const QString& path) {
    const QString name = lastComponent(path);
    return name == QStringLiteral("caffeinate") || name == QStringLiteral("systemd-inhibit");
}

struct Stand {
    int32_t pid;
    QString path;
};

// The process a keep-awake wrapper holds for: the command it runs, else its parent; itself
// when its parent launched nothing of its own (pid 1 or the service manager that adopted it)
// or cannot be read.
Stand standIn(int32_t pid, const QString& path) {
    const auto parent = ProcInfo::parent(pid);
    if (!parent || *parent < 2) return {pid, path};
    const auto parentPath = ProcInfo::executablePath(*parent);
    if (!parentPath || lastComponent(*parentPath) == QLatin1String(PlatformFacts::subreaper))
        return {pid, path};
    const std::vector<int32_t> kids = children(pid);
    if (!kids.empty())
        if (const auto childPath = ProcInfo::executablePath(kids.front()))
            return {kids.front(), *childPath};
    return {*parent, *parentPath};
}

// From this many processes on, the walk is shared out over the worker pool.
constexpr size_t parallelFrom = 16;

// What the detector reads of the system at one poll: the holders, the files each has open for
// writing and the size and last write of each of those that could be a work product.
struct Gathered {
    std::vector<SleepAssertionDetector::Holder> holders;
    std::map<int32_t, std::vector<QString>> writing;
    std::map<QString, std::optional<SleepAssertionDetector::FileStat>> stats;
};

Gathered gather() {
    Gathered g;
    g.holders = holders();
    for (const SleepAssertionDetector::Holder& holder : g.holders) {
        std::vector<QString> files = writingFiles(holder.pid);
        for (const QString& path : files)
            if (SleepAssertionDetector::isOutputCandidate(path) && !g.stats.count(path))
                g.stats.emplace(path, fileStat(path));
        g.writing.emplace(holder.pid, std::move(files));
    }
    return g;
}

} // namespace

std::vector<SleepAssertionDetector::Holder> holders() {
    return holdersOf(platform::SleepHolders::current().holders());
}

std::vector<SleepAssertionDetector::Holder> holdersOf(const std::vector<int32_t>& pids) {
    std::vector<SleepAssertionDetector::Holder> out;
    auto& table = platform::ProcessTable::current();
    const auto ownUid = uint32_t(::getuid());
    for (int32_t pid : pids) {
        if (pid == ProcInfo::ownPID() || isAgent(pid)) continue;
        const auto path = ProcInfo::executablePath(pid);
        if (!path || Paths::isSystem(*path, Paths::SystemScope::admin)) continue;
        const auto identity = table.identity(pid);
        if (!identity || identity->uid != ownUid) continue;
        const Stand stand = isKeepAwakeWrapper(*path) ? standIn(pid, *path) : Stand{pid, *path};
        // Applications carry no bundle identifier here, so every holder goes by the name of
        // its executable.
        SleepAssertionDetector::Holder holder{stand.pid, ProcessNames::prettyName(stand.path),
                                              std::nullopt, table.workingFolder(stand.pid),
                                              stand.path};
        // Two wrappers started by the same script stand for the same process.
        const bool known =
            std::any_of(out.begin(), out.end(), [&](const auto& h) { return h.pid == holder.pid; });
        if (!known) out.push_back(std::move(holder));
    }
    return out;
}

SleepAssertionDetector::Sys sys() {
    // The descriptor walk follows each open file (a hung network mount stalls it) and the
    // holders' facts come from /proc: gathered together off the main thread, and a poll on the
    // main thread reads the last gathering, one poll behind. One poll reads one gathering.
    struct Shared {
        OffMainThread::Reading<Gathered> reading{gather};
        Gathered current;
    };
    auto shared = std::make_shared<Shared>();
    return SleepAssertionDetector::Sys{
        [shared] {
            shared->current = shared->reading.get();
            return shared->current.holders;
        },
        [shared](int32_t pid) {
            const auto it = shared->current.writing.find(pid);
            return it != shared->current.writing.end() ? it->second : std::vector<QString>{};
        },
        [shared](const QString& path) -> std::optional<SleepAssertionDetector::FileStat> {
            const auto it = shared->current.stats.find(path);
            return it != shared->current.stats.end() ? it->second : std::nullopt;
        }};
}

std::vector<int32_t> children(int32_t pid) {
    if (pid < 1) return {};
    // The sampler's pass already knows every parent: no file to open per thread.
    if (const auto pass = platform::ProcessTable::current().latest();
        pass && pass->ageSeconds() <= platform::ProcessTable::sharedPassAge && pass->find(pid)) {
        std::vector<int32_t> out;
        for (const platform::ProcessReading& r : pass->processes) {
            if (out.size() >= childLimit) break;
            if (r.ppid == pid && r.pid != pid) out.push_back(r.pid);
        }
        return out;
    }
    // Each thread keeps the list of the children it started; together they are the process's.
    Dir tasks(procPath(pid, "/task"));
    if (!tasks.d) return {};
    std::vector<int32_t> out;
    bool listed = false;
    while (dirent* entry = ::readdir(tasks.d)) {
        if (!isNumber(entry->d_name)) continue;
        const std::string file = procPath(pid, "/task/") + entry->d_name + "/children";
        const int f = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) continue;
        listed = true;
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(f, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        ::close(f);
        const char* p = text.c_str();
        while (*p && out.size() < childLimit) {
            char* end = nullptr;
            const long child = std::strtol(p, &end, 10);
            if (end == p) break;
            if (child > 0 && child <= INT32_MAX) out.push_back(int32_t(child));
            p = end;
        }
        if (out.size() >= childLimit) break;
    }
    if (!listed) return childrenByScan(pid);
    return out;
}

std::vector<QString> openForWriting(int32_t pid) {
    if (pid < 1) return {};
    Dir fds(procPath(pid, "/fd"));
    if (!fds.d) return {};
    const int fdDir = ::dirfd(fds.d);
    const int infoDir =
        ::open(procPath(pid, "/fdinfo").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (infoDir < 0) return {};
    std::vector<QString> out;
    char target[PATH_MAX];
    while (dirent* entry = ::readdir(fds.d)) {
        if (!isNumber(entry->d_name)) continue;
        // The kernel gives each descriptor's link the owner-write bit only when the descriptor
        // can write: a cheap first cut before its flags are read (most descriptors of a busy
        // program only read).
        struct stat link;
        if (::fstatat(fdDir, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(link.st_mode & S_IWUSR))
            continue;
        // Pipes, sockets and other descriptors without a path name no file.
        const ssize_t n = ::readlinkat(fdDir, entry->d_name, target, sizeof target);
        if (n <= 0 || n >= ssize_t(sizeof target) || target[0] != '/') continue;
        const auto flags = openFlags(infoDir, entry->d_name);
        if (!flags) continue;
        const long access = *flags & O_ACCMODE;
        if (access != O_WRONLY && access != O_RDWR) continue;
        // Following the descriptor's link reaches the open file itself, even when its name
        // has been replaced meanwhile.
        struct stat st;
        if (::fstatat(fdDir, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back(QFile::decodeName(QByteArray(target, qsizetype(n))));
    }
    ::close(infoDir);
    return out;
}

std::vector<QString> writingFiles(int32_t pid) {
    std::vector<int32_t> pids{pid};
    for (int32_t child : children(pid)) {
        pids.push_back(child);
        const std::vector<int32_t> grandchildren = children(child);
        pids.insert(pids.end(), grandchildren.begin(), grandchildren.end());
    }
    // A big tree is walked on the worker pool (each process's descriptors apart), a small one
    // right here; either way the answer is ready when this returns.
    std::vector<std::vector<QString>> lists;
    if (pids.size() >= parallelFrom) {
        lists = QtConcurrent::blockingMapped<std::vector<std::vector<QString>>>(
            pids, [](int32_t p) { return openForWriting(p); });
    } else {
        for (int32_t p : pids)
            lists.push_back(openForWriting(p));
    }
    std::vector<QString> out;
    std::unordered_set<QString> seen;
    for (std::vector<QString>& list : lists)
        for (QString& path : list)
            if (seen.insert(path).second) out.push_back(std::move(path));
    return out;
}

bool isAgent(int32_t pid) {
    int32_t current = pid;
    for (int level = 0; level < 3; ++level) {
        const auto path = ProcInfo::executablePath(current);
        if (path && AgentCatalog::agentForExecutablePath(*path)) return true;
        const auto parent = ProcInfo::parent(current);
        if (!parent || *parent <= 1) return false;
        current = *parent;
    }
    return false;
}

std::optional<SleepAssertionDetector::FileStat> fileStat(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return SleepAssertionDetector::FileStat{uint64_t(st.st_size),
                                            QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)};
}

} // namespace LiveSystem
