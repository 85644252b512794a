#pragma once
// Showing a file to the person in a file-manager window, selected. The path usually comes from
// outside data (an agent's hook event, another app's log), so only an absolute path to a file
// that exists is ever shown, and the file itself is never opened or run.

#include <optional>
#include <QString>

namespace platform {

class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows the file at `path` selected in a file-manager window. False, with nothing done,
    // when `path` may not be revealed (see `revealable`) or nothing could be asked to show it.
    virtual bool reveal(const QString& path) = 0;

    // The cleaned absolute path of the file `path` names, when it may be revealed: an absolute
    // path to an existing file (not a folder). None for anything else.
    static std::optional<QString> revealable(const QString& path);

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static FileManager& current();
    static void install(FileManager* manager); // nullptr restores the real one; not owned
};

} // namespace platform
