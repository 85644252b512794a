/*
 * Walks the agent's day folders, named by local date, newest first, and turns each JSON-lines file
 * into a session whose working folder comes from the file's head. A cache shared by the whole
 * process remembers each file's folder, so repeated ticks read a given file once. `recent` looks
 * back three days and `lastWrite` seven.
 */
#include "agents/CodexSessions.h"

#include "agents/SessionFiles.h"
#include "platform/Paths.h"
#include "platform/SmallFile.h"

#include <QDate>
#include <QFileInfo>

namespace CodexSessions {
namespace {

CwdCache& cache() {
    // One cache for every caller and thread; its own mutex guards it.
    static CwdCache shared;
    return shared;
}

// Every session of the given number of day folders, newest day first.
std::vector<AgentCatalog::Session> sessions(int days) {
    std::vector<AgentCatalog::Session> out;
    const QString root = sessionsFolder();
    if (!QFileInfo(root).isDir()) return out;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < days; ++i) {
        const QDate day = today.addDays(-i);
        if (!day.isValid()) continue;
        const QString folder =
            root + QString::asprintf("/%04d/%02d/%02d", day.year(), day.month(), day.day());
        const auto files = SessionFiles::jsonlFiles(folder);
        if (!files) continue;
        for (const SessionFiles::File& file : *files)
            out.push_back({cache().cwd(file.path), file.modified, std::nullopt});
    }
    return out;
}

} // namespace

std::optional<QString> CwdCache::cwd(const QString& file) {
    {
        std::lock_guard guard(lock_);
        auto it = known_.constFind(file);
        if (it != known_.constEnd()) return *it;
    }
    // The file is read with the lock released, so two threads asking for the same new file may
    // both read it, and each inserts its own result.
    std::optional<QString> folder;
    // Opened without blocking on whatever sits at the name (a pipe).
    if (const auto head = SmallFile::head(file, headBytes)) folder = SessionFiles::firstCwd(*head);

    std::lock_guard guard(lock_);
    // Cleared only once it holds more than `limit` entries. A nullopt is stored as well, so a file
    // with no folder is not read again.
    if (known_.size() > limit) known_.clear();
    known_.insert(file, folder);
    return folder;
}

qsizetype CwdCache::size() const {
    std::lock_guard guard(lock_);
    return known_.size();
}

AgentCatalog::SessionStore store() {
    return {&recent, &lastWrite};
}

QString sessionsFolder() {
    return Paths::home() + QStringLiteral("/.codex/sessions");
}

std::vector<AgentCatalog::Session> recent(const QDateTime& since) {
    std::vector<AgentCatalog::Session> out;
    for (AgentCatalog::Session& s : sessions(3))
        if (s.lastWrite > since) out.push_back(std::move(s));
    return out;
}

std::optional<QDateTime> lastWrite(const QString& folder) {
    std::optional<QDateTime> latest;
    for (const AgentCatalog::Session& s : sessions(7))
        if (s.folder == folder && (!latest || s.lastWrite > *latest)) latest = s.lastWrite;
    return latest;
}

} // namespace CodexSessions
