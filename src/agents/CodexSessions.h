#pragma once
// Reads Codex's session files under <home>/.codex/sessions/YYYY/MM/DD (always there; the
// CODEX_HOME setting does not move them). Callable from any thread.

#include "agents/AgentSessions.h"

#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <vector>

namespace CodexSessions {

// How much of a session file's start is read for its working folder.
constexpr qint64 headBytes = 16384;

// The working folder of each session file, read once per file. Emptied wholesale, never
// trimmed, when it has grown past `limit` entries.
class CwdCache {
public:
    static constexpr qsizetype limit = 2000;

    // The remembered folder (or the remembered absence of one), else the first working folder
    // in the file's first 16 KiB. The lock is never held during file input and output.
    std::optional<QString> cwd(const QString& file);
    qsizetype size() const;

private:
    mutable std::mutex lock_;
    QHash<QString, std::optional<QString>> known_;
};

// The reader as a session store of the agent catalogue.
AgentCatalog::SessionStore store();

// Sessions of today's and the two previous days' folders written strictly after `since`.
std::vector<AgentCatalog::Session> recent(const QDateTime& since);

// The latest write among the sessions of today and the six days before whose working folder is
// exactly `folder`.
std::optional<QDateTime> lastWrite(const QString& folder);

// <home>/.codex/sessions
QString sessionsFolder();

} // namespace CodexSessions
