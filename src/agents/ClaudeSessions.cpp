/*
 * Lists the agent's project folders, picks each one's newest JSON-lines transcript by modification
 * time, and reads the working folder from that transcript's tail; `lastWrite` goes the other way,
 * turning a working folder into its project folder name and reading only times. No state is kept
 * between calls.
 */
#include "agents/ClaudeSessions.h"

#include "agents/SessionFiles.h"
#include "platform/Paths.h"
#include "platform/SmallFile.h"

namespace ClaudeSessions {

AgentCatalog::SessionStore store() {
    return {&recent, &lastWrite};
}

QString projectsFolder() {
    return Paths::home() + QStringLiteral("/.claude/projects");
}

// Example: "/home/me/site.io" becomes "-home-me-site-io".
QString projectFolderName(const QString& folder) {
    QString name = folder;
    name.replace(u'/', u'-').replace(u'.', u'-');
    return name;
}

std::optional<Transcript> newestTranscript(const QString& folder) {
    const auto files = SessionFiles::jsonlFiles(folder);
    if (!files) return std::nullopt;
    std::optional<Transcript> newest;
    // Strictly greater keeps the earlier of equal times, and the files arrive in name order, so a
    // tie goes to the first name.
    for (const SessionFiles::File& file : *files)
        if (!newest || file.modified > newest->modified)
            newest = Transcript{file.path, file.modified};
    return newest;
}

std::optional<QString> cwd(const QString& file) {
    // Only the tail, read without blocking: a transcript grows while it is read, and whatever
    // sits at its name (a pipe) must not hold the watcher up.
    const std::optional<QByteArray> tail = SmallFile::tail(file, tailBytes);
    if (!tail) return std::nullopt;
    return SessionFiles::lastCwd(*tail);
}

std::vector<AgentCatalog::Session> recent(const QDateTime& since) {
    std::vector<AgentCatalog::Session> out;
    const QString projects = projectsFolder();
    for (const QString& project : SessionFiles::subfolders(projects)) {
        const std::optional<Transcript> newest = newestTranscript(projects + u'/' + project);
        if (!newest || newest->modified <= since) continue;
        std::optional<QString> hint;
        // The hint is the last dash-separated piece of the project folder name: "-home-me-site-io"
        // gives "io".
        const QStringList pieces = project.split(u'-', Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) hint = pieces.last();
        // The working folder is read only for projects that passed the time test, so a stale
        // project costs a listing but no file read.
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
