#pragma once
#include "platform/DesktopApps.h"
#include "platform/linux/DesktopEntry.h"

#include <memory>
#include <mutex>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace platform {

// Installed applications from the freedesktop.org desktop entries under the data folders'
// "applications" folders; the desktop-file id (without ".desktop") is the app's identifier.
// Icons are looked up as files: the hicolor theme's sized folders, largest first (its
// scalable SVG counts as the largest), then the shared pixmaps folder, or the entry's own
// absolute icon path. There are no application bundles on this system.
class LinuxDesktopApps : public DesktopApps {
public:
    LinuxDesktopApps();
    ~LinuxDesktopApps() override;

    std::optional<AppBundle> bundle(const QString& bundlePath) override;
    std::optional<DesktopApp> appForExecutable(const QString& path) override;
    std::optional<QString> iconFile(const QString& appID) override;

    // The data folders in order of precedence: $XDG_DATA_HOME (else ~/.local/share), then
    // $XDG_DATA_DIRS (else /usr/local/share and /usr/share). Relative entries are ignored.
    static QStringList dataFolders();

private:
    struct Entry {
        QString id;
        DesktopEntry entry;
        int rank = 0; // index of the data folder it came from
    };
    struct Index;

    // Rebuilds the index when the data folders, the search path or any scanned folder
    // changed since it was built. Called with the lock held.
    void refreshIfStale();
    // The entry that stands for a program whose file is named `file`.
    const Entry* best(const std::vector<const Entry*>& candidates, const QString& file) const;

    std::mutex mutex_;
    std::unique_ptr<Index> index_;
};

} // namespace platform
