#include "platform/FileManager.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

std::optional<QString> FileManager::revealable(const QString& path) {
    // A relative path would be read against whatever folder the program runs in.
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(QChar(0))) return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return clean;
}

} // namespace platform
