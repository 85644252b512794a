/*
 * Reads small files by path or by descriptor with POSIX calls. read first stats the path and
 * refuses anything that is not a regular file or is over the cap; it then opens without blocking,
 * checks again with fstat on the open descriptor, and reads through readOpen. bytes and text
 * narrow read's Result to an optional, and text also requires valid UTF-8. head and tail skip the
 * size cap and read one slice through openRegular and readAt. Each descriptor opened here is
 * closed before the function returns.
 */
#include "platform/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFile {
namespace {

QDateTime modificationTime(const struct stat& st) {
    // Keeps millisecond precision: 12 s and 345,678,901 ns give 12,345 ms, and the sub-millisecond
    // digits drop.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool statPath(const QString& path, struct stat* st) {
    if (path.isEmpty()) return false;
    // stat follows symbolic links, so kind and modified report on the link's target.
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

QByteArray readAt(int fd, qint64 offset, qint64 maxBytes) {
    QByteArray out;
    // A zero or negative cap gives an empty array without touching `fd`.
    if (maxBytes <= 0) return out;
    out.resize(qsizetype(maxBytes));
    qsizetype got = 0;
    while (got < out.size()) {
        // pread leaves the descriptor's own position untouched. The loop runs until the buffer is
        // full or end of file; any error other than EINTR empties the whole answer.
        const ssize_t n = ::pread(fd, out.data() + got, size_t(out.size() - got), offset + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (n == 0) break;
        got += n;
    }
    // At end of file fewer bytes came: a 10-byte file read from offset 4 with a cap of 100 gives 6
    // bytes.
    out.truncate(got);
    return out;
}

std::optional<QByteArray> head(const QString& path, qint64 maxBytes) {
    struct stat st {};
    const int fd = openRegular(path, &st);
    if (fd < 0) return std::nullopt;
    QByteArray out = readAt(fd, 0, maxBytes);
    ::close(fd);
    return out;
}

std::optional<QByteArray> tail(const QString& path, qint64 maxBytes) {
    struct stat st {};
    const int fd = openRegular(path, &st);
    if (fd < 0) return std::nullopt;
    const qint64 size = qint64(st.st_size);
    // A 1000-byte file with a cap of 300 is read from offset 700; a file no larger than the cap is
    // read from 0.
    const qint64 offset = size >= maxBytes ? size - maxBytes : 0;
    QByteArray out = readAt(fd, offset, maxBytes);
    ::close(fd);
    return out;
}

int openRegular(const QString& path, struct stat* st) {
    if (path.isEmpty()) return -1;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Result read(const QString& path, qint64 maxBytes) {
    struct stat st {};
    // A missing path or a folder is absent. Other non-regular kinds are refused without being
    // opened, and a regular file over the cap is refused with tooLarge set.
    if (!statPath(path, &st) || S_ISDIR(st.st_mode)) return {};
    if (!S_ISREG(st.st_mode)) return {Outcome::refused, {}, {}};
    if (st.st_size > maxBytes) return {Outcome::refused, {}, {}, true};

    // Non-blocking, so that a file swapped for a FIFO after the check cannot hang the open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    // The second look is at what was actually opened, since the path may have been replaced after
    // the stat.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return {};
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return {};
        // tooLarge is set only when the opened file is regular, because then it was refused for
        // its size.
        return {Outcome::refused, {}, {}, S_ISREG(st.st_mode)};
    }
    bool tooBig = false;
    std::optional<QByteArray> bytes = readOpen(fd, maxBytes, &tooBig);
    ::close(fd);
    // A failed read is absent; a file that grew past the cap while it was read is refused as too
    // large.
    if (!bytes) return tooBig ? Result{Outcome::refused, {}, {}, true} : Result{};
    // The modification time comes from the fstat of the open descriptor, not from the earlier
    // stat.
    return {Outcome::read, std::move(*bytes), modificationTime(st)};
}

std::optional<QByteArray> readOpen(int fd, qint64 maxBytes, bool* tooBig) {
    if (tooBig) *tooBig = false;
    QByteArray out;
    // Read one byte past the cap so that a file that grew since it was looked at is still
    // refused.
    out.resize(qsizetype(maxBytes) + 1);
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    if (got > maxBytes) {
        if (tooBig) *tooBig = true;
        return std::nullopt;
    }
    out.truncate(got);
    return out;
}

std::optional<QByteArray> bytes(const QString& path, qint64 maxBytes) {
    Result r = read(path, maxBytes);
    // Refused and absent both become nothing here.
    if (r.outcome != Outcome::read) return std::nullopt;
    return std::move(r.bytes);
}

std::optional<QString> text(const QString& path, qint64 maxBytes) {
    const std::optional<QByteArray> raw = bytes(path, maxBytes);
    if (!raw) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString out = decoder.decode(*raw);
    // Any invalid UTF-8 rejects the whole text, so no replacement characters reach the caller.
    if (decoder.hasError()) return std::nullopt;
    return out;
}

Kind kind(const QString& path) {
    struct stat st {};
    if (!statPath(path, &st)) return Kind::nothing;
    // Anything that exists and is not a folder is `other`, whether or not it is a regular file.
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

std::optional<QDateTime> modified(const QString& path) {
    struct stat st {};
    if (!statPath(path, &st)) return std::nullopt;
    return modificationTime(st);
}

} // namespace SmallFile
