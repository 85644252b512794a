#include "platform/FileManager.h"

#include "platform/FacilitySlot.h"
#include "platform/linux/LinuxFileManager.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
FacilitySlot<FileManager, LinuxFileManager> slot;
} // namespace

std::optional<QString> FileManager::revealable(const QString& path) {
    // A relative path would be read against whatever folder the program runs in.
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(QChar(0))) return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return clean;
}

FileManager& FileManager::current() {
    return slot.get();
}

void FileManager::install(FileManager* manager) {
    slot.install(manager);
}

} // namespace platform
