#pragma once
// What the agent catalogue knows of an agent's transcripts: a recently written session, and how
// an agent's transcript store is read. The readers of each agent's store fill these in; the
// catalogue lists which reader belongs to which agent.

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

namespace AgentCatalog {

// A recently written agent session.
struct Session {
    std::optional<QString> folder; // working folder as the transcript records it
    QDateTime lastWrite;           // modification time of the session's newest transcript
    std::optional<QString> hint;   // short name from the store's own folder naming

    bool operator==(const Session&) const = default;
};

// How an agent's transcript store is read; both functions may be called from any thread.
struct SessionStore {
    // Sessions whose transcript was last written strictly after the given moment.
    std::function<std::vector<Session>(const QDateTime&)> recent;
    // When the agent last wrote a transcript for a session working in that folder.
    std::function<std::optional<QDateTime>(const QString&)> lastWrite;
};

} // namespace AgentCatalog
