#include "platform/DefaultsHandEdits.h"

#include <algorithm>
#include <cerrno>
#include <QFile>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::settingsfile {

bool readAll(int fd, char* buffer, size_t size, ssize_t* got) {
    for (;;) {
        *got = ::read(fd, buffer, size);
        if (*got < 0 && errno == EINTR) continue;
        return *got >= 0;
    }
}

bool eachChunk(int fd, const std::function<bool(const char* data, qsizetype size)>& take) {
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t got = 0;
        if (!readAll(fd, buffer.data(), buffer.size(), &got)) return false;
        if (got == 0 || !take(buffer.data(), qsizetype(got))) return true;
    }
}

Identity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<Identity> identityAt(const QString& path, bool* other) {
    struct stat st {};
    *other = false;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        *other = true;
        return std::nullopt;
    }
    return identityOf(st);
}

Read readIdentified(const QString& path, qint64 maxBytes) {
    Read r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = Read();
        struct stat before {};
        const int fd = SmallFile::openRegular(path, &before);
        if (fd < 0) return r;
        r.identity = identityOf(before);
        if (before.st_size > maxBytes) {
            ::close(fd);
            r.outcome = SmallFile::Outcome::refused;
            return r;
        }
        bool ok = eachChunk(fd, [&](const char* data, qsizetype size) {
            r.bytes.append(data, size);
            return r.bytes.size() <= maxBytes;
        });
        struct stat after {};
        ok = ok && ::fstat(fd, &after) == 0;
        ::close(fd);
        if (!ok) return Read();
        if (r.bytes.size() > maxBytes) {
            r.bytes.clear();
            r.outcome = SmallFile::Outcome::refused;
            return r;
        }
        r.outcome = SmallFile::Outcome::read;
        if (identityOf(after) == *r.identity) return r;
        r.identity = identityOf(after);
    }
    return r;
}

} // namespace platform::settingsfile

namespace platform {

// Whether the file looks like one being written right now: another file than the one last
// read, and empty, gone or unparseable. Editors that truncate and then write, or that write a
// new file in place of the old, pass through these states for a moment.
bool JsonFileDefaults::unsettled(const Examined& e) const {
    if (last_ && e.sameFile(*last_)) return false;
    const bool gone = !e.exists && last_ && last_->exists;
    return e.blank || gone || !e.damage.isEmpty();
}

bool JsonFileDefaults::pause(Deadline until) {
    std::unique_lock lock(mutex_);
    const bool onWriter = std::this_thread::get_id() == writer_.get_id();
    const auto hurried = [&] { return stopping_ || (onWriter && flushesWaiting_ > 0); };
    const Deadline end = std::min(until, std::chrono::steady_clock::now() +
                                             std::chrono::milliseconds(waits_.pollMs));
    return !hurry_.wait_until(lock, end, hurried);
}

} // namespace platform
