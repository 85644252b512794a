#pragma once
// The reading side of the hook helper's spool folder: it reads and deletes every finished event
// file, and holds the events until the detector of that agent takes them at a registry tick.
// It knows file names, modification times and JSON objects, nothing of meaning. Nothing it
// holds outlives one tick unasked: events of an agent no detector takes are let go at the next
// drain, and a file too big to be an event is dropped unread.
//
// Once told to read ahead (when the registry runs on its timer), the folder is read on a thread
// of the spool's own as soon as an event lands there, so a tick only hands over what was read
// and parsed already: a minute of large events costs the main thread nothing, and the small
// event behind them is there at the next tick. The folder is watched from the start, also
// while it is not there yet (the helper makes it with its first event), so the first events
// are there at the next tick too. Without that, each new tick drains the folder on the
// caller's thread.
//
// The folder is the program's, reached at a path other programs can change: it is opened once
// per drain without following a link at its own path, must belong to this user, and every file
// in it is read and removed through that open folder. A link found at the spool's path is
// replaced by a private folder; what it pointed at is never touched.
//
// What an event says is outside text and is bounded before it is kept: a drain reads a few MiB
// before it hands over what it read, the events held and not taken yet stay within a few MiB
// (the rest waits in the folder), an event keeps only the members its detector reads, an event
// whose identifiers are longer than any real one is dropped, and free text shown to the person
// is cut with `freeText`.

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

class QObject;
class QThreadPool;

class HookSpool {
public:
    struct Event {
        QString agent;       // the file name up to its first "-"
        QDateTime at;        // the file's modification time (UTC)
        QJsonObject payload; // the file's top-level object (the members its detector reads)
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
    // What one drain reads before it hands its events over; reading ahead, the next drain
    // follows at once. Files count at least `minFileCost`, which bounds the number of files
    // opened in one drain as well.
    static constexpr qint64 maxDrainBytes = 16 << 20;
    static constexpr qint64 minFileCost = 4096;
    // What the events read and not taken yet may cost in memory; past it the files wait in the
    // folder. An event costs the members it keeps, and at least `minEventCost`.
    static constexpr qint64 maxHeldBytes = 16 << 20;
    static constexpr qint64 minEventCost = 256;
    // The helper writes an event to a hidden temporary file and renames it when done, within
    // the 5 seconds its hook entry gives it; one still there after this was left by a helper
    // that was killed.
    static constexpr qint64 staleTemporarySeconds = 60;
    // Session and thread ids are UUIDs or alike; a folder is a path the system could open.
    static constexpr qsizetype maxIdentifierLength = 256;
    static constexpr qsizetype maxFolderLength = PATH_MAX;
    // Free text (a tool's name) is cut to this many characters, which fit a screen.
    static constexpr qsizetype maxFreeTextLength = 120;

    explicit HookSpool(QString folder);
    ~HookSpool();
    HookSpool(const HookSpool&) = delete;
    HookSpool& operator=(const HookSpool&) = delete;

    // Marks `agent` as one whose events a detector takes, with the identifiers its events
    // carry and the other members it reads (`keys`). Detectors call it when they are made, so
    // that the first drain keeps the events of every one of them. An event of an agent that
    // names neither identifiers nor keys keeps its whole payload.
    void want(const QString& agent, std::vector<Identifier> identifiers = {},
              QStringList keys = {});

    // `text` without direction controls (`ShownText::clean`), cut to `maxFreeTextLength`
    // characters and an ellipsis when it is longer.
    static QString freeText(const QString& text);

    // The events of `agent` not taken yet, oldest first. The folder is drained at most once
    // per `now` (reading ahead, what was read since the last `now` is handed over instead), so
    // every detector of one tick shares one drain. Before a new drain, events of agents that
    // nobody wants (or has ever asked for) are let go.
    std::vector<Event> take(const QString& agent, const QDateTime& now);

    // From now on the folder is read off the main thread whenever an event lands in it (and at
    // least at every tick); `take` no longer touches the disk. Nothing happens a second time.
    void readAhead();
    bool readsAhead() const { return pool_ != nullptr; }

    // Makes the spool's folder, with its missing parents, private to this user (0700); a link
    // at its path is replaced by a new folder, its target left untouched. Absent on success,
    // else the error's description.
    static std::optional<QString> makeFolder(const QString& folder);

    const QString& folder() const { return folder_; }
    const std::optional<QDateTime>& drainedAt() const { return drainedAt_; }
    // The events read and not taken yet.
    std::vector<Event> pending() const;

private:
    struct Held {
        Event event;
        qint64 cost = 0;
    };
    // What a drain reads and stops at: the folder and, per agent, what its events keep. Copied
    // whole when a detector is added, so that a drain on another thread reads a fixed one.
    struct Rules;
    // What drains share across threads: the read-ahead wake-ups and what was said once.
    struct Shared;
    struct Drained {
        std::vector<Held> events;
        bool more = false; // stopped at `maxDrainBytes`: more files wait
        bool full = false; // stopped at the room left for held events
    };

    // Reads, parses and deletes the finished event files, oldest first by modification time,
    // until `maxDrainBytes` are read or the events cost `room`; the newer ones stay in the
    // folder. Helper temporary files older than `staleTemporarySeconds` are deleted.
    static Drained drain(const Rules& rules, qint64 room, Shared& shared);
    // Why `event` is no event its agent wrote; none when its identifiers are in bounds.
    static std::optional<QString> invalid(const Rules& rules, const Event& event);

    qint64 room() const;
    void hold(std::vector<Held> events, std::vector<Held>& into);
    void startReading(bool wait);
    void finishReading(Drained drained);

    QString folder_;
    std::optional<QDateTime> drainedAt_;
    std::vector<Held> pending_;
    std::set<QString> wanted_;
    std::shared_ptr<const Rules> rules_;
    std::shared_ptr<Shared> shared_;
    qint64 heldCost_ = 0; // of `pending_` and `ready_`

    // Reading ahead: the pool of one thread the drains run on (one at a time, in order), the
    // events read since the last tick, and whether a drain is under way.
    std::unique_ptr<QThreadPool> pool_;
    std::unique_ptr<QObject> anchor_;
    std::vector<Held> ready_;
    bool reading_ = false;
};
