#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString failure(const QString& what, const QString& path, int error) {
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + qt_error_string(error);
}

// The file a path finally names. Absent when a link in the chain dangles or loops.
std::optional<QString> resolve(const QString& path) {
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // Nothing at the path itself: the write says why (no folder, no permission).
        if (::lstat(native(current).constData(), &st) != 0)
            return hops == 0 ? std::optional<QString>(current) : std::nullopt;
        if (!S_ISLNK(st.st_mode)) return current;
        const QString target = QFileInfo(current).symLinkTarget();
        if (target.isEmpty()) return std::nullopt;
        current = target;
    }
    return std::nullopt;
}

const QString kTempInfix = QStringLiteral(".tolvenor-");
const QString kTempSuffix = QStringLiteral(".tmp");
// A save writes its temporary file in well under this; one older was left by a save that was
// killed. A younger one may be another writer's, mid-save.
constexpr time_t kStaleSeconds = 60;

QString temporaryName(const QString& fileName) {
    return u'.' + fileName + kTempInfix +
           QString::number(QRandomGenerator::system()->generate64(), 36) + kTempSuffix;
}

// Whether `name` is one of the temporary files `temporaryName(fileName)` makes: nothing but
// base-36 digits between the file's own name and the suffix, so no other file's temporary
// file (nor anything of the person's) matches.
bool isTemporaryOf(const QString& fileName, const QString& name) {
    const qsizetype head = 1 + fileName.size() + kTempInfix.size();
    if (name.size() <= head + kTempSuffix.size() || !name.startsWith(u'.') ||
        !name.endsWith(kTempSuffix) || QStringView(name).mid(1, fileName.size()) != fileName ||
        QStringView(name).mid(1 + fileName.size(), kTempInfix.size()) != kTempInfix)
        return false;
    for (const QChar c : QStringView(name).mid(head, name.size() - head - kTempSuffix.size()))
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z')) return false;
    return true;
}

// Removes the temporary files of `fileName` in `folder` that a save left when it was killed:
// only regular files of this user's, older than a minute. Entries are looked at and removed
// relative to the open folder and never followed, so a link is at most removed itself.
void sweepLeftovers(const QString& folder, const QString& fileName) {
    const int dirFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const QByteArray prefix = native(u'.' + fileName + kTempInfix);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        // Most names are ruled out by their first bytes, without decoding them.
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0) continue;
        if (!isTemporaryOf(fileName, QFile::decodeName(entry->d_name))) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime <= kStaleSeconds)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir); // closes dirFd too
}

} // namespace

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

std::optional<QString> replace(const QString& path, const QByteArray& bytes,
                               const Options& options) {
    QString target = path;
    if (options.followLinks) {
        const auto resolved = resolve(path);
        if (!resolved) return failure(QStringLiteral("cannot follow the link"), path, ENOENT);
        target = *resolved;
    }
    const QFileInfo info(target);
    struct stat old {};
    // Only a regular file's mode is kept: not that of a link's target, a FIFO or a device.
    const bool keepMode =
        !options.mode && ::lstat(native(target).constData(), &old) == 0 && S_ISREG(old.st_mode);

    sweepLeftovers(info.absolutePath(), info.fileName());
    const QString temp = info.absolutePath() + u'/' + temporaryName(info.fileName());
    const QByteArray tempName = native(temp);
    // Until its mode is set the temporary file is the owner's alone: it may hold secrets.
    const mode_t createMode = options.mode || keepMode ? mode_t(0600) : mode_t(0666);
    const int fd = ::open(tempName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
    if (fd < 0) return failure(QStringLiteral("cannot write"), target, errno);

    auto abandon = [&](const QString& what) {
        const int error = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return failure(what, target, error);
    };
    if (!writeAll(fd, bytes)) return abandon(QStringLiteral("cannot write"));
    if (keepMode) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Only possible with privileges; the mode below still applies when it fails.
            [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(QStringLiteral("cannot keep the mode of"));
    } else if (options.mode) {
        if (::fchmod(fd, *options.mode) != 0)
            return abandon(QStringLiteral("cannot set the mode of"));
    }
    // Some file systems (network ones, quotas) only report a failed write here.
    if (::fsync(fd) != 0) return abandon(QStringLiteral("cannot write"));
    struct stat written {};
    if (::fstat(fd, &written) != 0) return abandon(QStringLiteral("cannot write"));
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failure(QStringLiteral("cannot write"), target, error);
    }
    if (options.beforeReplace && !options.beforeReplace(written)) {
        ::unlink(tempName.constData());
        return QStringLiteral("did not replace ") + target +
               QStringLiteral(": it changed while it was written");
    }
    if (::rename(tempName.constData(), native(target).constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failure(QStringLiteral("cannot replace"), target, error);
    }
    return std::nullopt;
}

} // namespace AtomicFile
