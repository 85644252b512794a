#include "agents/ClaudeSessions.h"

#include "agents/SessionFiles.h"
#include "platform/Paths.h"

#include <QFile>

namespace ClaudeSessions {

AgentCatalog::SessionStore store() {
    return {&recent, &lastWrite};
}

QString projectsFolder() {
    return Paths::home() + QStringLiteral("/.claude/projects");
}

QString projectFolderName(const QString& folder) {
    QString name = folder;
    name.replace(u'/', u'-').replace(u'.', u'-');
    return name;
}

std::optional<Transcript> newestTranscript(const QString& folder) {
    const auto files = SessionFiles::jsonlFiles(folder);
    if (!files) return std::nullopt;
    std::optional<Transcript> newest;
    for (const SessionFiles::File& file : *files)
        if (!newest || file.modified > newest->modified)
            newest = Transcript{file.path, file.modified};
    return newest;
}

std::optional<QString> cwd(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    f.seek(size >= tailBytes ? size - tailBytes : 0);
    return SessionFiles::lastCwd(f.readAll());
}

std::vector<AgentCatalog::Session> recent(const QDateTime& since) {
    std::vector<AgentCatalog::Session> out;
    const QString projects = projectsFolder();
    for (const QString& project : SessionFiles::subfolders(projects)) {
        const std::optional<Transcript> newest = newestTranscript(projects + u'/' + project);
        if (!newest || newest->modified <= since) continue;
        std::optional<QString> hint;
        const QStringList pieces = project.split(u'-', Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) hint = pieces.last();
        out.push_back({cwd(newest->path), newest->modified, hint});
    }
    return out;
}

std::optional<QDateTime> lastWrite(const QString& folder) {
    // An empty folder would name the projects folder itself.
    if (folder.isEmpty()) return std::nullopt;
    const auto newest = newestTranscript(projectsFolder() + u'/' + projectFolderName(folder));
    if (!newest) return std::nullopt;
    return newest->modified;
}

} // namespace ClaudeSessions
