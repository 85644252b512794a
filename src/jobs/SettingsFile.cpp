/*
 * Carries out the settings-file operations over POSIX calls and the SmallFile, AtomicFile and
 * StrictJSON helpers. A read first asks lstat whether anything at all is at the path, so only a
 * truly empty path counts as missing, then leaves the type and size checks to SmallFile. Writes
 * either go through AtomicFile or create a new file exclusively. Folders are made one component at
 * a time and can then be given a mode through a descriptor that never follows a link. Each failure
 * comes back as text from the shared failure helper, with the system's description of errno.
 */
#include "jobs/SettingsFile.h"

#include "platform/AtomicFile.h"
#include "platform/SmallFile.h"
#include "platform/StrictJSON.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Builds messages such as "cannot write", then the path, then the system's text for the error
// number.
QString failure(const QString& what, const QString& path, int error) {
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + qt_error_string(error);
}

} // namespace

Read read(const QString& path) {
    Read r;
    struct stat st {};
    // lstat does not follow a link, so a dangling link counts as present here and ends as
    // unreadable below; only ENOENT or ENOTDIR mean nothing is there.
    if (::lstat(native(path).constData(), &st) != 0) {
        r.status =
            errno == ENOENT || errno == ENOTDIR ? Read::Status::missing : Read::Status::unreadable;
        return r;
    }
    // The type and the size are checked again on the open file, which is opened without
    // blocking, so a pipe or a large file put in the file's place cannot hang the caller.
    SmallFile::Result file = SmallFile::read(path, maxBytes);
    switch (file.outcome) {
    case SmallFile::Outcome::read:
        r.status = Read::Status::ok;
        r.bytes = std::move(file.bytes);
        break;
    case SmallFile::Outcome::refused:
        r.status = file.tooLarge ? Read::Status::tooLarge : Read::Status::notAFile;
        break;
    // Something was at the path when lstat looked but could not be opened or has vanished since;
    // that is reported as unreadable, never as missing.
    case SmallFile::Outcome::absent:
        r.status = Read::Status::unreadable;
        break;
    }
    return r;
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

std::optional<mode_t> mode(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return std::nullopt;
    // The mask keeps the permission bits along with setuid, setgid and sticky, and drops the
    // file-type bits.
    return mode_t(st.st_mode & 07777);
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes,
                                       std::optional<mode_t> forcedMode) {
    // With a forced mode the path itself is replaced; otherwise the file its links name.
    AtomicFile::Options options;
    options.mode = forcedMode;
    options.followLinks = !forcedMode;
    return AtomicFile::replace(path, bytes, options);
}

std::optional<QString> writeNew(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QByteArray name = native(path);
    // O_EXCL, with O_NOFOLLOW, makes an existing file or link fail instead of being overwritten;
    // the file starts at 0600 so nobody else can read it before fchmod sets the final mode.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failure(QStringLiteral("cannot write"), path, errno);
    // The chain stops at the first failing step, so the errno saved next belongs to that step.
    const bool ok = AtomicFile::writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    // When every step succeeded but close fails, the saved errno says nothing, so EIO is reported;
    // either way the partial file is unlinked.
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.constData());
        return failure(QStringLiteral("cannot write"), path, ok ? EIO : error);
    }
    return std::nullopt;
}

std::optional<QString> makeFolder(const QString& path, std::optional<mode_t> mode) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Create each missing component in turn, so a failure carries its own reason.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(u'/', from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        // EEXIST is accepted even when a file sits there: a file in the middle makes the next
        // mkdir fail with ENOTDIR, and the stat below catches one at the last component.
        if (::mkdir(native(part).constData(), 0777) != 0 && errno != EEXIST)
            return failure(QStringLiteral("cannot create the folder"), part, errno);
        if (slash < 0) break;
        from = slash + 1;
    }
    struct stat st {};
    // stat follows links, so a link to a folder passes here; protectFolder then leaves that
    // folder's mode alone.
    if (::stat(native(clean).constData(), &st) != 0)
        return failure(QStringLiteral("cannot create the folder"), clean, errno);
    if (!S_ISDIR(st.st_mode))
        return failure(QStringLiteral("cannot create the folder"), clean, ENOTDIR);
    if (mode) return protectFolder(clean, *mode);
    return std::nullopt;
}

std::optional<QString> protectFolder(const QString& path, mode_t mode) {
    const int fd =
        ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link (or nothing) at the path: what it names is not ours to change.
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool ok = true;
    // Only a folder this user owns and whose bits differ is changed; a failed fstat leaves ok true
    // and changes nothing.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode)
        ok = ::fchmod(fd, mode) == 0;
    // errno is saved before close can overwrite it.
    const int error = errno;
    ::close(fd);
    if (!ok) return failure(QStringLiteral("cannot set the mode of"), path, error);
    return std::nullopt;
}

std::optional<QString> exactText(const QByteArray& bytes) {
    // The round trip also rejects bytes that decode but would not be written back identically.
    if (!StrictJSON::isUtf8(bytes)) return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return std::nullopt;
    return text;
}

} // namespace SettingsFile
