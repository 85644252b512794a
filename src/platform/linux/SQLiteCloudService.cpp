/*
 * Maps a container identifier to a store file in the user's data folder and hands out one shared
 * container per file, reusing it while anyone still holds it.
 */
#include "platform/linux/SQLiteCloudService.h"

#include "platform/Environment.h"
#include "platform/linux/SQLiteCloudContainer.h"

#include <QRegularExpression>

namespace platform {

QString SQLiteCloudService::storePath(const QString& identifier) {
    Environment& env = Environment::current();
    QString base = env.value(QStringLiteral("XDG_DATA_HOME")).value_or(QString());
    // A relative or empty XDG_DATA_HOME is ignored in favour of the home folder's default.
    if (base.isEmpty() || !base.startsWith(u'/'))
        base = env.home() + QStringLiteral("/.local/share");
    // The identifier names a file: nothing in it may lead out of the folder.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString file = QString(identifier).replace(unsafe, QStringLiteral("_"));
    // Example: "a/../b" becomes "a_.._b"; "..x" becomes "_..x"; an empty identifier becomes "_".
    if (file.isEmpty() || file.startsWith(u'.')) file.prepend(u'_');
    return base + QStringLiteral("/Tolvenor/") + file + QStringLiteral(".sqlite");
}

std::shared_ptr<CloudContainer> SQLiteCloudService::container(const QString& identifier) {
    const QString path = storePath(identifier);
    // `operator[]` adds an empty entry for a new path; an expired entry fails to lock and is
    // replaced below. Two identifiers mapping to one file share the first one's container.
    if (auto known = open_[path].lock()) return known;
    auto made = std::make_shared<SQLiteCloudContainer>(identifier, path);
    open_[path] = made;
    return made;
}

} // namespace platform
