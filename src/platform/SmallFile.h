#pragma once
// Reading small files that other programs left in working folders (git pointers, HEAD files,
// agents' progress files). These folders come from other processes, so a file may be a FIFO,
// a device or something huge: only regular files up to a size cap are read, and nothing here
// can block on a pipe.

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct stat;

namespace SmallFile {

enum class Outcome {
    read,    // a regular file within the cap: `bytes` and `modified` are set
    absent,  // nothing there, a folder, or it could not be opened
    refused, // present, but not a regular file or larger than the cap
};

struct Result {
    Outcome outcome = Outcome::absent;
    QByteArray bytes;
    std::optional<QDateTime> modified; // UTC
    // Refused for its size (a regular file past the cap), not for what it is.
    bool tooLarge = false;
};

Result read(const QString& path, qint64 maxBytes);

// Reads an open file from where it stands, at most `maxBytes`; absent when a read fails or the
// file holds more (then `tooBig`, when given, is set).
std::optional<QByteArray> readOpen(int fd, qint64 maxBytes, bool* tooBig = nullptr);

// Reads an open file from `offset`, at most `maxBytes` (less at its end); a failed read gives
// no bytes.
QByteArray readAt(int fd, qint64 offset, qint64 maxBytes);

// Opens a regular file for reading without blocking on whatever else may sit at the path, and
// fills `st` from the open file; -1 for anything that is not a regular file.
int openRegular(const QString& path, struct stat* st);

// The bytes of a regular file within the cap; absent for everything else.
std::optional<QByteArray> bytes(const QString& path, qint64 maxBytes);

// The text of a regular file within the cap, decoded as UTF-8; absent for everything else and
// for bytes that are not valid UTF-8.
std::optional<QString> text(const QString& path, qint64 maxBytes);

// Up to `maxBytes` from the start of a regular file of any size; absent for anything else or
// when it cannot be opened. A failed read gives no bytes.
std::optional<QByteArray> head(const QString& path, qint64 maxBytes);

// Up to `maxBytes` from the end of a regular file of any size (all of a smaller one); absent
// as for `head`. The first line of the answer may be cut.
std::optional<QByteArray> tail(const QString& path, qint64 maxBytes);

enum class Kind { nothing, folder, other };

// What is at `path`, following symbolic links.
Kind kind(const QString& path);

// True when something (of any kind) exists at `path`, following symbolic links.
inline bool exists(const QString& path) {
    return kind(path) != Kind::nothing;
}

// The modification time of whatever is at `path` (UTC); absent when it cannot be read.
std::optional<QDateTime> modified(const QString& path);

} // namespace SmallFile
