#pragma once
// Per app, how long it has kept the machine awake, how many separate holds it made and when it
// last held one; kept in busy-apps.json in the support folder. Fed by the sleep-assertion
// detector on every poll. Main thread only.

#include <map>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class BusyAppsLog {
public:
    struct Entry {
        double seconds = 0;            // holding time counted so far
        int64_t holds = 0;             // times the app started holding after not holding
        std::optional<QDateTime> last; // when it was last seen holding

        bool operator==(const Entry&) const = default;
    };

    // A log over `file`, loaded from it (empty when the file is missing or unreadable). No
    // file keeps the log in memory only.
    explicit BusyAppsLog(std::optional<QString> file);

    // The file the program keeps: busy-apps.json in the live hook installer's support folder.
    static QString liveFile();

    // The apps holding now, by key (bundle identifier, else display name); called on every
    // poll, also with an empty list. Saves when the last save is more than 300 s ago.
    void observe(const std::vector<QString>& keys, const QDateTime& now);

    // Writes the file atomically, as a plain file in place of whatever is at its path (a link
    // is replaced, its target untouched); does nothing without a file or while inert.
    // True when the file now holds every entry. A failure leaves the old file whole and is said
    // on standard error once until a save succeeds again; the next save tries again.
    bool save() const;

    const std::optional<QString>& file() const { return file_; }
    const std::map<QString, Entry>& entries() const { return entries_; }
    const std::optional<QDateTime>& savedAt() const { return savedAt_; }

    // The file's form: an object of entries, pretty-printed, member names sorted, dates in
    // ISO-8601 (UTC, whole seconds).
    static QByteArray encode(const std::map<QString, Entry>& entries);
    // Absent when the bytes are not such an object, or any entry lacks "seconds" or "holds".
    static std::optional<std::map<QString, Entry>> decode(const QByteArray& bytes);

    static constexpr double countCapSeconds = 60;
    static constexpr double saveEverySeconds = 300;
    // The log keeps one small entry per process name; a larger file is none of ours.
    static constexpr qint64 maxFileBytes = qint64(8) << 20;

private:
    std::optional<QString> file_;
    std::map<QString, Entry> entries_;
    std::map<QString, QDateTime> holding_;
    std::optional<QDateTime> savedAt_; // absent: never saved (the distant past)
    mutable bool failureSaid_ = false;
};
