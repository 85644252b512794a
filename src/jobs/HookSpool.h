#pragma once
// The reading side of the hook helper's spool folder: once per registry tick it reads and
// deletes every finished event file, and holds the events until the detector of that agent
// takes them. It knows file names, modification times and JSON objects, nothing of meaning.
// Nothing it holds outlives one tick unasked: events of an agent no detector takes are let go
// at the next drain, and a file too big to be an event is dropped unread.

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <set>
#include <vector>

class HookSpool {
public:
    struct Event {
        QString agent;       // the file name up to its first "-"
        QDateTime at;        // the file's modification time (UTC)
        QJsonObject payload; // the file's top-level object
        bool operator==(const Event&) const = default;
    };

    // An event is a few kilobytes; a file past this is no event the helper wrote.
    static constexpr qint64 maxEventBytes = 1 << 20;

    explicit HookSpool(QString folder) : folder_(std::move(folder)) {}

    // Marks `agent` as one whose events a detector takes. Detectors call it when they are
    // made, so that the first drain keeps the events of every one of them.
    void want(const QString& agent) { wanted_.insert(agent); }

    // The events of `agent` not taken yet, oldest first. The folder is drained at most once
    // per `now`, so every detector of one tick shares one listing. Before a new drain, events
    // of agents that nobody wants (or has ever asked for) are let go.
    std::vector<Event> take(const QString& agent, const QDateTime& now);

    const QString& folder() const { return folder_; }
    const std::optional<QDateTime>& drainedAt() const { return drainedAt_; }
    const std::vector<Event>& pending() const { return pending_; }

private:
    // Reads, parses and deletes every finished event file, sorted by modification time.
    std::vector<Event> drain() const;

    QString folder_;
    std::optional<QDateTime> drainedAt_;
    std::vector<Event> pending_;
    std::set<QString> wanted_;
};
