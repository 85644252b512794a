/*
 * Finds agent session transcripts under the home folder's .claude/projects directory, where each
 * project subfolder stands for one working folder. For each subfolder it picks the newest .jsonl
 * file by modification time and reads the working folder from that file's tail. recent() lists
 * every project whose newest transcript is later than `since`. lastWrite() maps a working folder
 * to its subfolder name and returns that subfolder's newest time. store() hands both functions to
 * the catalog as one session store.
 */
#include "awake/ClaudeSessions.h"

#include "awake/AgentSessionText.h"
#include "process/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ClaudeSessions {

AgentCatalog::SessionStore store() {
    return {&recent, &lastWrite};
}

QString projectsFolder() {
    return Paths::home() + QStringLiteral("/.claude/projects");
}

QString projectFolderName(const QString& folder) {
    QString name = folder;
    // Slashes and dots both become dashes, so "/home/a/my.app" gives "-home-a-my-app". Different
    // folders can map to the same name.
    name.replace(u'/', u'-').replace(u'.', u'-');
    return name;
}

std::optional<Transcript> newestTranscript(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists()) return std::nullopt;
    // Hidden and system files are included. The match is case-sensitive, so a ".JSONL" file is
    // ignored.
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.jsonl")},
        QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Name);
    std::optional<Transcript> newest;
    for (const QFileInfo& info : files) {
        if (info.suffix() != u"jsonl") continue;
        const QDateTime modified = info.lastModified();
        if (!modified.isValid()) continue;
        // Strictly newer replaces, so on equal times the file first in name order is kept.
        if (!newest || modified > newest->modified)
            newest = Transcript{info.filePath(), modified.toUTC()};
    }
    return newest;
}

std::optional<QString> cwd(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    // Only the last tailBytes bytes are read; a shorter file is read whole.
    f.seek(size >= tailBytes ? size - tailBytes : 0);
    return AgentSessionText::lastCwd(f.readAll());
}

std::vector<AgentCatalog::Session> recent(const QDateTime& since) {
    std::vector<AgentCatalog::Session> out;
    const QFileInfoList projects =
        QDir(projectsFolder())
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& project : projects) {
        const std::optional<Transcript> newest = newestTranscript(project.filePath());
        // `since` is exclusive: a transcript written exactly at `since` is left out.
        if (!newest || newest->modified <= since) continue;
        std::optional<QString> hint;
        // The hint is the last dash-separated piece of the subfolder name, so "-home-a-my-app"
        // gives "app".
        const QStringList pieces = project.fileName().split(u'-', Qt::SkipEmptyParts);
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
