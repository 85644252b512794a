#include "platform/FileManager.h"

#include "platform/linux/LinuxFileManager.h"

#include <atomic>
#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
std::atomic<FileManager*> installedFileManager{nullptr};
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
    if (FileManager* m = installedFileManager.load(std::memory_order_acquire)) return *m;
    static LinuxFileManager real;
    return real;
}

void FileManager::install(FileManager* manager) {
    installedFileManager.store(manager);
}

} // namespace platform
