#pragma once
// Reading and rewriting the agents' own settings files without ever losing one: a missing file
// is told apart from one that cannot be read, rewrites are atomic and go through a symbolic
// link to the file it names, and the file's mode (and owner, where allowed) is kept.

#include <optional>
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace SettingsFile {

// An agent's settings file is a few kilobytes; one past this is no settings file anyone
// wrote by hand (a damaged disk, a runaway tool) and is left alone unread.
inline constexpr qint64 maxBytes = 4 << 20;

struct Read {
    enum class Status { ok, missing, unreadable, tooLarge, notAFile };
    Status status = Status::missing;
    QByteArray bytes; // the whole file when `ok`
};

// Reads a regular file of at most `maxBytes` whole, without ever blocking on what sits at the
// path: a pipe or a device there is `notAFile` and never opened for reading, a larger file
// (also one that grew past the cap while it was read) is `tooLarge`. `missing` only when
// nothing at all is at the path; a dangling link, a folder or a failed read is `unreadable`.
Read read(const QString& path);

// True when anything (even a dangling link) is at the path.
bool exists(const QString& path);

// Permission bits of the file the path names (links followed); absent when there is none.
std::optional<mode_t> mode(const QString& path);

// Replaces the file the path names (links followed) with `bytes`: written to a temporary file
// beside it, flushed to disk, given the old file's mode and owner, then renamed over it. A
// new file gets the default mode. Absent on success, else the error's description; on failure
// the old file is untouched. With `forcedMode` the path itself is replaced (no link followed)
// and the new file gets that mode.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes,
                                       std::optional<mode_t> forcedMode = std::nullopt);

// Writes `bytes` to a file that must not exist yet, with `mode`. A partly written file is
// removed again. Absent on success, else the error's description.
std::optional<QString> writeNew(const QString& path, const QByteArray& bytes, mode_t mode);

// Creates a folder with its missing parents; the last component gets `mode` (also when it
// already existed, as `protectFolder` gives it). Absent on success, else the error's
// description.
std::optional<QString> makeFolder(const QString& path, std::optional<mode_t> mode = std::nullopt);

// Gives the folder at `path` `mode`, never through a link: a link at the path, or a folder of
// another user, keeps the mode it has. Absent on success or when there is no such folder, else
// the error's description.
std::optional<QString> protectFolder(const QString& path, mode_t mode);

// The bytes as text, when the text gives back exactly these bytes: not for invalid UTF-8 or a
// byte-order mark, which a rewrite from the text would change.
std::optional<QString> exactText(const QByteArray& bytes);

} // namespace SettingsFile
