#pragma once
// Replacing a file so that it is either whole or as it was. The new bytes go to a temporary
// file beside it; every write is checked, the file is synced to disk and closed (each checked
// too), and only then renamed over the old one. Anything short of every byte on disk (a full
// disk, a quota, a file size limit) removes the temporary file and leaves the old one alone.
// A save interrupted for good (the process killed) leaves its temporary file behind: the next
// replace of the same file removes those older than a minute.

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <sys/types.h>

struct stat;

namespace AtomicFile {

struct Options {
    // The new file's permission bits. Absent: those of the regular file it replaces (and its
    // owner where that is allowed), or 0666 less the umask where there was none.
    std::optional<mode_t> mode;
    // Replace the file a symbolic link names, keeping the link (a file the person keeps in
    // another folder, say); a chain that dangles or loops is a failure. Off, for files that
    // are the program's own: whatever is at the path itself is replaced, so a link there gives
    // way to a plain file and the file it named is never touched.
    bool followLinks = true;
    // Called with the new file's status once every byte is on disk, just before the rename;
    // false leaves the old file as it is and the write fails.
    std::function<bool(const struct stat& written)> beforeReplace;

    // For a file that is the program's own: whatever is at its path is replaced, never
    // written through.
    static Options ownFile() {
        Options options;
        options.followLinks = false;
        return options;
    }
};

// Absent on success, else a description of what failed, naming the path ("cannot write
// <path>: No space left on device").
std::optional<QString> replace(const QString& path, const QByteArray& bytes,
                               const Options& options = {});

// Writes every byte to `fd`, retrying short writes until done or until the system says why it
// cannot go on (EFBIG past a file size limit, ENOSPC, EDQUOT); false then, with errno set.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace AtomicFile
