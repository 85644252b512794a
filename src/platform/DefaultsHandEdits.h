#pragma once
// The settings file's identity: which version of it a save last read or wrote, told without
// reading it, and the bytes read together with the version they came from. And the wait for a
// person's edit: a file that changed into something unreadable may be halfway through being
// written, and one a person emptied is never saved over while they may be writing it (its
// changes wait, kept beside it in "<file>.unsaved").

#include "platform/Defaults.h"
#include "platform/SmallFile.h"

#include <ctime>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <sys/types.h>

struct stat;

namespace platform::settingsfile {

bool readAll(int fd, char* buffer, size_t size, ssize_t* got);

// Reads `fd` to its end, handing each chunk to `take`, which stops early by returning false.
// False when a read fails.
bool eachChunk(int fd, const std::function<bool(const char* data, qsizetype size)>& take);

// What tells one version of a file from another without reading it: a file put in its place
// has another inode, one written over in place another size or modification time.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

Identity identityOf(const struct stat& st);

// The regular file at `path` now (links not followed); absent when nothing is there. Anything
// else at the path has no identity a settings file could have.
std::optional<Identity> identityAt(const QString& path, bool* other);

struct Read {
    SmallFile::Outcome outcome = SmallFile::Outcome::absent;
    QByteArray bytes;
    std::optional<Identity> identity; // of the file the bytes came from
};

// The bytes of a regular file within the cap and the identity they were read at. A file that
// changes while it is read (someone writes it now) is read again, a few times at most.
Read readIdentified(const QString& path, qint64 maxBytes);

// Whether a change the program made over `base` (what the file held for its key when the
// change was made; undefined when it lacked the key) may be merged into a file that holds `now`
// for that key: only where no one edited the key since, and removing it is an edit too. A file
// that is not `whole` (one read only in part, or started over: gone, `{}`) says nothing of a
// key it lacks.
bool changeStands(const QJsonValue& base, const QJsonValue& now, bool whole);

} // namespace platform::settingsfile

namespace platform {

// What a save takes from the store: the changes since the last save, in effect order.
struct JsonFileDefaults::Batch {
    std::map<QString, Change> changes;
    std::optional<QJsonObject> replacement;
    bool copyAside = false;
    bool empty() const { return changes.empty() && !replacement && !copyAside; }
};

// What is at the path, and whether it may be written.
struct JsonFileDefaults::Examined {
    bool usable = false;   // a save may write `target`
    bool exists = false;   // a file is there
    bool absent = false;   // nothing at all is at the path
    bool clean = false;    // `root` is exactly what the file holds (or there is no file)
    bool blank = false;    // a file is there and holds nothing but white space
    QString target;        // the path, or the regular file its link names
    QJsonObject root;      // the members as found (the whole ones of a damaged file)
    QString damage;        // why the file cannot be read as it is; empty when it can
    bool readOnly = false; // the file or its folder lacks its owner's write permission
    bool emptied = false;  // emptied by a person who may be writing it still: never saved over
    std::optional<settingsfile::Identity> identity; // of the file `root` was read from

    bool sameFile(const Examined& o) const { return target == o.target && identity == o.identity; }
};

} // namespace platform
