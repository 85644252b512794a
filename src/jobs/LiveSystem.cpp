#include "jobs/LiveSystem.h"

#include "awake/AgentCatalog.h"
#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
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

} // namespace

SleepAssertionDetector::Sys sys() {
    return SleepAssertionDetector::Sys{[] { return holders(); }, writingFiles, fileStat};
}

std::vector<int32_t> children(int32_t pid) {
    if (pid < 1) return {};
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
    std::vector<QString> out;
    std::unordered_set<QString> seen;
    for (int32_t p : pids)
        for (QString& path : openForWriting(p))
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
