#pragma once
// Reads Claude Code's transcripts under <home>/.claude/projects: one subfolder per working
// folder, one JSON-lines file per session. Holds no state; callable from any thread.

#include "agents/AgentSessions.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

namespace ClaudeSessions {

// How much of a transcript's end is read for its working folder.
constexpr qint64 tailBytes = 65536;

// The reader as a session store of the agent catalogue.
AgentCatalog::SessionStore store();

// One session per project folder whose newest transcript was written strictly after `since`,
// with the working folder read from that transcript's tail.
std::vector<AgentCatalog::Session> recent(const QDateTime& since);

// The newest transcript write for a working folder; reads no file content.
std::optional<QDateTime> lastWrite(const QString& folder);

// The project folder name Claude Code uses for a working folder: every "/" and then every "."
// replaced by "-".
QString projectFolderName(const QString& folder);

// <home>/.claude/projects
QString projectsFolder();

struct Transcript {
    QString path;
    QDateTime modified;
};
// The transcript ("*.jsonl") of a project folder with the latest modification time; among
// equal times the first in name order. None when the folder cannot be listed or has none.
std::optional<Transcript> newestTranscript(const QString& folder);

// The last working folder recorded in the final 64 KiB of a transcript.
std::optional<QString> cwd(const QString& file);

} // namespace ClaudeSessions
