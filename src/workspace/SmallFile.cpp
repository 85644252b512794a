/*
 * Reads small regular files with checks before and after opening. read() stats the path, opens it
 * without blocking, checks the opened file again with fstat, then reads at most one byte past the
 * cap. bytes() and text() keep only a complete read, and text() also drops input that is not valid
 * UTF-8. kind() and modified() only stat the path.
 */
#include "workspace/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFile {
namespace {

QDateTime modificationTime(const struct stat& st) {
    // Nanoseconds are cut to whole milliseconds, so 1 s plus 999999999 ns gives 1999 ms.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool statPath(const QString& path, struct stat* st) {
    // An empty path counts as not found and never reaches stat.
    if (path.isEmpty()) return false;
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

Result read(const QString& path, qint64 maxBytes) {
    struct stat st {};
    if (!statPath(path, &st) || S_ISDIR(st.st_mode)) return {};
    // Anything that exists but is not a regular file (a FIFO, a device), or is larger than the
    // cap, is refused rather than treated as absent.
    if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) return {Outcome::refused, {}, {}};

    // Non-blocking, so that a file swapped for a FIFO after the check cannot hang the open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    // The fstat result replaces the earlier stat, so the checks below and the modification time
    // describe the file actually opened.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return {};
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return {S_ISDIR(st.st_mode) ? Outcome::absent : Outcome::refused, {}, {}};
    }
    Result out;
    // Read one byte past the cap so that a file that grew since fstat is still refused.
    out.bytes.resize(qsizetype(maxBytes) + 1);
    qsizetype got = 0;
    // Fills the buffer until it is full or the file ends, retrying reads cut short by EINTR; with
    // maxBytes 4 the buffer holds 5, so a 5-byte file fills it and is refused below.
    while (got < out.bytes.size()) {
        const ssize_t n = ::read(fd, out.bytes.data() + got, size_t(out.bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return {};
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) return {Outcome::refused, {}, {}};
    out.bytes.truncate(got);
    out.outcome = Outcome::read;
    out.modified = modificationTime(st);
    return out;
}

std::optional<QByteArray> bytes(const QString& path, qint64 maxBytes) {
    Result r = read(path, maxBytes);
    if (r.outcome != Outcome::read) return std::nullopt;
    return std::move(r.bytes);
}

std::optional<QString> text(const QString& path, qint64 maxBytes) {
    const std::optional<QByteArray> raw = bytes(path, maxBytes);
    if (!raw) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString out = decoder.decode(*raw);
    // Invalid UTF-8 gives no text at all, rather than text with replacement characters.
    if (decoder.hasError()) return std::nullopt;
    return out;
}

Kind kind(const QString& path) {
    struct stat st {};
    if (!statPath(path, &st)) return Kind::nothing;
    // stat follows symbolic links, so a link to a folder counts as a folder; regular files and
    // every other existing kind give Kind::other.
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

std::optional<QDateTime> modified(const QString& path) {
    struct stat st {};
    if (!statPath(path, &st)) return std::nullopt;
    return modificationTime(st);
}

} // namespace SmallFile
