#pragma once
// The reading side of the hook helper's spool folder: once per registry tick it reads and
// deletes every finished event file, and holds the events until the detector of that agent
// takes them. It knows file names, modification times and JSON objects, nothing of meaning.
// Nothing it holds outlives one tick unasked: events of an agent no detector takes are let go
// at the next drain, and a file too big to be an event is dropped unread.
//
// What an event says is outside text and is bounded before it is kept: a drain reads a few MiB
// at most (the rest waits for the next tick), an event whose identifiers are longer than any
// real one is dropped, and free text shown to the person is cut with `freeText`.

#include <climits>
#include <map>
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

    // A payload key whose string value names something: a session, a thread, a folder. Such a
    // value is never cut (a cut folder matches no process, a cut session id merges sessions),
    // so an event whose value is longer than `maxLength` is dropped as invalid.
    struct Identifier {
        QString key;
        qsizetype maxLength;
    };

    // An event is a few kilobytes; a file past this is no event the helper wrote.
    static constexpr qint64 maxEventBytes = 1 << 20;
    // What one drain reads at most, so a burst of large events costs a few ticks a few
    // milliseconds each, not one tick seconds and hundreds of MB. Files count at least
    // `minFileCost`, which bounds the number of files opened in one tick as well.
    static constexpr qint64 maxDrainBytes = 4 << 20;
    static constexpr qint64 minFileCost = 4096;
    // Session and thread ids are UUIDs or alike; a folder is a path the system could open.
    static constexpr qsizetype maxIdentifierLength = 256;
    static constexpr qsizetype maxFolderLength = PATH_MAX;
    // Free text (a tool's name) is cut to this many characters, which fit a screen.
    static constexpr qsizetype maxFreeTextLength = 120;

    explicit HookSpool(QString folder) : folder_(std::move(folder)) {}

    // Marks `agent` as one whose events a detector takes, with the identifiers its events
    // carry. Detectors call it when they are made, so that the first drain keeps the events
    // of every one of them.
    void want(const QString& agent, std::vector<Identifier> identifiers = {});

    // `text` without direction controls (`ShownText::clean`), cut to `maxFreeTextLength`
    // characters and an ellipsis when it is longer.
    static QString freeText(const QString& text);

    // The events of `agent` not taken yet, oldest first. The folder is drained at most once
    // per `now`, so every detector of one tick shares one listing. Before a new drain, events
    // of agents that nobody wants (or has ever asked for) are let go.
    std::vector<Event> take(const QString& agent, const QDateTime& now);

    const QString& folder() const { return folder_; }
    const std::optional<QDateTime>& drainedAt() const { return drainedAt_; }
    const std::vector<Event>& pending() const { return pending_; }

private:
    // Reads, parses and deletes the finished event files, oldest first by modification time,
    // up to `maxDrainBytes`; the newer ones stay for the next drain.
    std::vector<Event> drain() const;
    // Why `event` is no event its agent wrote; none when its identifiers are in bounds.
    std::optional<QString> invalid(const Event& event) const;

    QString folder_;
    std::optional<QDateTime> drainedAt_;
    std::vector<Event> pending_;
    std::set<QString> wanted_;
    std::map<QString, std::vector<Identifier>> identifiers_;
};
