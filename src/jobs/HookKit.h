#pragma once
// What one hook agent brings: where its settings live, how to tell whether our hook is in
// them, how to put it in and take it out again, and the detector that reads the events the
// hook drops into the spool. Each agent has one kit, and `HookKits::all()` lists them; the
// installer, the hook status and the job wiring only walk that list.
//
// Every change to an agent's file is a plain insertion or deletion, so the person's own
// settings, key order, indentation and line ends stay as they were. A file that would not
// change is not rewritten; one that changes is backed up first (`write`).

#include "jobs/SettingsFile.h"

#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <variant>

class HookSpool;
class SpoolDetector;

class HookKit {
public:
    // The agent is present but its settings are in a form this program will not touch.
    struct Blocked {
        QString reason;
        // What the person can do about it, where the reason alone leaves them stuck; empty
        // when there is nothing to add.
        QString advice = {};
        bool operator==(const Blocked&) const = default;
    };
    struct NotInstalled {
        bool operator==(const NotInstalled&) const = default;
    };
    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    // The agent's settings folder does not exist.
    struct Absent {
        bool operator==(const Absent&) const = default;
    };
    using State = std::variant<Blocked, NotInstalled, Installed, Absent>;

    struct Report {
        QStringList written; // full paths of rewritten files
        QStringList backups; // full paths of the backups kept before rewriting
        QStringList blocked; // reasons of agents left alone
        bool operator==(const Report&) const = default;
    };

    // What stops an install or a removal; the report built so far is dropped then.
    struct Failure {
        QString description;
    };

    // Where one person's hooks go: the home folder, and the settings folders the environment
    // moved elsewhere (by agent id).
    struct Place {
        QString home;
        std::map<QString, QString> movedFolders;

        QString supportFolder() const; // <home>/Library/Application Support/Tolvenor
        QString spoolFolder() const;   // the helper computes the same path from $HOME
        QString helperPath() const;
        // The shell command an agent runs: the helper's path in single quotes, quoted for a
        // POSIX shell, a space and the agent's id.
        QString command(const QString& agent) const;
    };

    static const QString marker; // "tolvenor-agent-event": the helper's file name

    virtual ~HookKit() = default;

    // The agent's id in the catalogue, which is also its word in the spool and the helper's
    // first argument.
    virtual QString agent() const = 0;
    // The agent as the person reads it ("Claude Code").
    virtual QString name() const = 0;
    // The environment variable that moves the agent's settings folder; empty when none does.
    virtual QString folderVariable() const { return {}; }

    // The agent's settings folder and the file our hook goes into.
    QString folder(const Place& place) const;
    QString settingsFile(const Place& place) const;

    // Read afresh from the files every time; never fails.
    virtual State state(const Place& place) const = 0;
    // Puts our hook in, or takes it out; the installer calls them only for a `NotInstalled`
    // or an `Installed` agent. Throw `Failure`.
    virtual void install(const Place& place, Report& report, const QDateTime& now) const = 0;
    virtual void remove(const Place& place, Report& report, const QDateTime& now) const = 0;

    // True while the agent's settings file may still name our helper, whatever its state (one
    // we could not change safely, a read-only one): when it mentions the helper, and when it is
    // there but cannot be read (too large, not a regular file, unreadable), since what it names
    // is unknown then. The helper is kept while any file names it, so an entry that could not be
    // taken out never names a missing program.
    bool namesHelper(const Place& place) const;

    // The detector that follows the agent from its events in `spool`.
    virtual std::shared_ptr<SpoolDetector> detector(std::shared_ptr<HookSpool> spool) const = 0;

    // The backup of a settings file rewritten at `now`, beside it:
    // "<file>.tolvenor-agent-event-backup-<whole Unix seconds>".
    static QString backupPath(const QString& file, const QDateTime& now);

    // Why a settings file that is there was not read, after `what` (its name or path): "can't
    // be read", "is too large to read" or "isn't a regular file", then ", so it's left alone".
    // Absent when it was read or is missing.
    static std::optional<QString> notRead(SettingsFile::Read::Status status, const QString& what);
    // The state of an agent whose settings file `fileName` is there but was not read: blocked
    // with the reason of `notRead`. While the helper is installed the file may name it, and the
    // helper then stays for it (see `namesHelper`): the advice says how the person gets the
    // hooks out. Absent when the file was read or is missing.
    static std::optional<Blocked> notReadState(SettingsFile::Read::Status status,
                                               const QString& fileName, const Place& place);
    // Why a file the hooks would make larger than `SettingsFile::maxBytes` is not written: it
    // could not be read back. Absent when `size` is within the bound.
    static std::optional<QString> tooLargeAfterEdit(qint64 size, const QString& what);

protected:
    // The folder below the home when the environment does not move it (".claude"), and the
    // settings file's name inside it.
    virtual QString homeFolder() const = 0;
    virtual QString fileName() const = 0;

    // Writes `data` to `file` when it differs, keeping a backup of the old bytes first, and
    // notes both in `report`. Data larger than the read bound is never written. Throws
    // `Failure`.
    static void write(const QByteArray& data, const QString& file, Report& report,
                      const QDateTime& now);
    // The person marked the file read-only: a rename would replace it anyway (and root may
    // write it regardless), so the mode itself is the answer.
    static bool isReadOnly(const QString& file);
};

// Helpers for callers that look at one state.
inline bool isInstalled(const HookKit::State& s) {
    return std::holds_alternative<HookKit::Installed>(s);
}
inline bool isNotInstalled(const HookKit::State& s) {
    return std::holds_alternative<HookKit::NotInstalled>(s);
}
inline bool isAbsent(const HookKit::State& s) {
    return std::holds_alternative<HookKit::Absent>(s);
}
inline const HookKit::Blocked* blockedState(const HookKit::State& s) {
    return std::get_if<HookKit::Blocked>(&s);
}
