/*
 * Builds a fake sysfs class folder inside a unique temporary folder.
 */
#include "support/SysfsTree.h"

#include <QDir>
#include <QFile>

// The XXXXXX template gives each tree its own folder under the system temp path.
SysfsTree::SysfsTree() : dir_(QDir::tempPath() + "/tolvenor-sysfs-XXXXXX") {
    QDir().mkpath(root());
}

void SysfsTree::entry(const QString& name, const std::map<QString, QByteArray>& attributes) {
    // Creates the entry even when the map is empty.
    QDir().mkpath(root() + "/" + name);
    for (const auto& [attribute, value] : attributes)
        set(name, attribute, value);
}

void SysfsTree::set(const QString& name, const QString& attribute, const QByteArray& value) {
    QDir().mkpath(root() + "/" + name);
    QFile f(root() + "/" + name + "/" + attribute);
    // The kernel ends every attribute with a newline.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(value + "\n");
}

void SysfsTree::remove(const QString& name, const QString& attribute) {
    // Removes only the one attribute file and leaves the entry folder in place.
    QFile::remove(root() + "/" + name + "/" + attribute);
}

void SysfsTree::removeRoot() {
    QDir(root()).removeRecursively();
}
