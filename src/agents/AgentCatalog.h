#pragma once
// The one fixed list of AI coding agents the program knows, and the rules that decide whether
// a process is one of them. Immutable data and pure functions; touches no file itself.

#include "agents/AgentSessions.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace AgentCatalog {

struct Entry {
    QString id;                           // stable lower-case identifier
    QString name;                         // display name (also the agent's tool name)
    QStringList patterns;                 // lower-case substrings of a path or command line
    QStringList executables;              // exact executable file names
    std::optional<SessionStore> sessions; // only where the transcripts are readable
};

// The eight agents, in the order that decides every first-match rule.
const std::vector<Entry>& entries();

// Every entry's patterns in table order, duplicates kept: the watcher's default match list.
const QStringList& defaultPatterns();

// The agent an executable path belongs to: its file name equals an executable (exactly), or
// its lower-cased path contains a pattern. Null when none.
const Entry* agentForExecutablePath(const QString& path);

// The agent whose executable name this is, ignoring case. Null when none.
const Entry* agentForExecutable(const QString& name);

// The short label under which a match of the pattern is listed.
QString label(const QString& pattern);

// Whether any of the given agents keeps readable transcripts.
bool hasSessionStore(const QStringList& ids);

// The newest transcript write of any agent with a session store for that folder.
std::optional<QDateTime> lastSessionWrite(const QString& folder);

// Prints one "PASS catalog: ..." or "FAIL catalog: ..." line per case.
bool selfTest();

} // namespace AgentCatalog
