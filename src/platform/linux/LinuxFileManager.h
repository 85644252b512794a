#pragma once
#include "platform/FileManager.h"
#include "platform/linux/DBusLink.h"

#include <functional>
#include <QUrl>

namespace platform {

// Asks the desktop's file manager to show the file selected
// (org.freedesktop.FileManager1.ShowItems with the file's address, on the session bus). Where
// no file manager answers there, the file's folder is opened instead, so the person still
// lands next to the file. The file itself is never handed to an opener.
class LinuxFileManager : public FileManager {
public:
    // Opens a folder's address; false when nothing could.
    using FolderOpener = std::function<bool(const QUrl& folder)>;

    // An empty address means the user's session bus; an empty opener means the desktop's.
    explicit LinuxFileManager(QString sessionBusAddress = {}, FolderOpener openFolder = {});

    bool reveal(const QString& path) override;

    // The desktop's own opener (only in a process with a GUI).
    static bool openWithDesktop(const QUrl& folder);

    // A file manager started on demand by the bus may take a while to answer.
    static constexpr int kShowTimeoutMs = 10000;

private:
    DBusLink bus_;
    FolderOpener openFolder_;
};

} // namespace platform
