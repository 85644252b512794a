#pragma once
// Typed user defaults: a value reads back with the type it was written with, and a value of
// the wrong type reads as absent.

#include "platform/DefaultsCodec.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <set>
#include <thread>

namespace platform {

namespace settingsfile {
struct Identity;
}

class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<QVariant> object(const QString& key) const = 0;
    // Stores bool, int/qint64, double, QString, QStringList, QVariantList, QVariantMap,
    // QByteArray or QDateTime. An invalid QVariant removes the key.
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QVariantMap dictionary() const = 0;          // every key and value
    virtual void replaceAll(const QVariantMap& all) = 0; // used to restore a saved domain
    // Writes what waits to be saved now; false when the store could not write it (it then
    // lives in memory). Stores that write at once have nothing to do.
    virtual bool flush() { return true; }
    // A member of the stored file is about to be replaced because its value could not be used
    // (a wrongly typed identifier): the file as it is is copied aside first, as a damaged one
    // would be. Stores without a file have nothing to keep.
    virtual void keepCopyAside() {}

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const; // integers read as doubles too
    std::optional<qint64> intValue(const QString& key) const;    // whole numbers only
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const; // every element a string
    std::optional<QVariantList> list(const QString& key) const;
    std::optional<QVariantMap> map(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;

    // The app's own domain: the JSON file store (made in platform/linux/Facilities.cpp) unless a
    // test or the gallery installed another.
    static Defaults& standard();
    static void install(Defaults* defaults); // nullptr restores the real one; not owned
    // The store a test or the gallery installed; nullptr while the real one serves.
    static Defaults* installed();
};

// A store in memory only: tests, and the gallery's throw-away model.
class MemoryDefaults : public Defaults {
public:
    std::optional<QVariant> object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QVariantMap dictionary() const override;
    void replaceAll(const QVariantMap& all) override;

private:
    mutable std::mutex mutex_;
    QVariantMap values_;
};

// How long a save of the file store waits for a file that someone is writing to settle.
struct SettleWaits {
    int settleMs = 3000; // a save on the store's writer thread
    int atQuitMs = 1000; // the save `flush()` makes on the caller's thread (at quit)
    int pollMs = 200;    // between two looks at the file
};

// One JSON file per domain, each value stored with its type, written atomically (mode 0600).
//
// Saves are gathered: a change is written by a writer thread of the store's own at most once
// a second, and `flush()` (at quit, on a termination signal, in the destructor) writes what is
// still waiting. A save reads the file as it is then and applies only what this program set or
// removed since the last save, so keys written or removed by hand or by another writer while
// the program runs are kept as found. A file is parsed again only when it is another file than
// the one last read or written (device, inode, size and modification time tell).
//
// Of two edits of one key, the later one stands, whether made by hand or by this program. A
// change is made over the file as it stands at that moment: `set` and `remove` first look
// whether the file is another one than last looked at (a stat) and, when it is, read it before
// the change is kept. A save then merges a change only where the file still holds what it held
// for the key when the change was made (lacking the key counts as holding nothing), so a value
// written or a key removed by hand after the change stays. What cannot be read (gone, empty,
// damaged) says nothing about a key: it never counts as an edit of the person's.
//
// A save never replaces a file a person is writing. A file that changed since the last read
// and now is gone or unparseable is looked at again for a few seconds (an editor that writes a
// new file in place of the old, or one that is halfway through). A file that held keys and now
// reads empty is never saved over, however long it stays so, nor while it is on its way back
// (an editor paused between truncating and writing, `cat >` typed by hand): the changes wait in
// memory and are merged when it holds settings again, and while they wait they are kept beside
// it in "<file>.unsaved" (a key with its typed value, or null for a key removed, and what the
// file held for the key when the program last read it), so that a quit writes nothing over it
// and the next start takes them back, under the same rule: a value written or a key removed
// since the change stays and is what the store reads. A file deleted, or holding `{}`, at a
// start starts the settings over: the changes kept beside it are dropped. Kept changes are
// taken back only when that file is wholly of the shape this program writes; anything else is
// left as it is.
// Just before the new file is renamed into place the file is checked once more, and a file that
// changed meanwhile is merged again. A write counts only when every byte reached the disk; a
// failed one leaves the file as it was and its changes wait for the next save.
//
// A settings file without its owner's write permission, or in a folder without it, is the
// person's way to say "leave it as it is": it is never written, and changes last until the app
// quits. The folder is made private (0700) only when the store makes it.
//
// The person's file is never lost to a save: a file that cannot be read (damaged, not a JSON
// object, over the size cap, unreadable) is first copied aside to "<file>.damaged-<seconds>"
// and the store starts from the whole members that could still be read; values this program
// cannot decode are written back as they were. A copy is never made twice of the same bytes,
// and at most `maxKeptCopies` are kept: past that the file is left alone. A symbolic link is
// written through to its target only when that target is a regular file holding our settings.
// Anything else at the path (a link elsewhere, a FIFO, a device, a folder) is never opened
// blocking and never written: the store then lives in memory for this run. Each such case is
// said once on standard error and in the system log.
class JsonFileDefaults : public Defaults {
public:
    // Settings are a few KB; anything past this is not a settings file of ours.
    static constexpr qint64 maxFileBytes = qint64(64) << 20;
    // Distinct copies of damaged files kept beside the file; the oldest are never removed.
    static constexpr int maxKeptCopies = 3;
    static constexpr int defaultSaveDelayMs = 1000;

    // Rounds of merging again when the file keeps changing under a save.
    static constexpr int maxMerges = 5;

    explicit JsonFileDefaults(QString filePath, int saveDelayMs = defaultSaveDelayMs,
                              SettleWaits waits = {});
    ~JsonFileDefaults() override; // flushes, then ends the writer
    JsonFileDefaults(const JsonFileDefaults&) = delete;
    JsonFileDefaults& operator=(const JsonFileDefaults&) = delete;

    std::optional<QVariant> object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QVariantMap dictionary() const override;
    void replaceAll(const QVariantMap& all) override;
    bool flush() override;
    void keepCopyAside() override;

    QString filePath() const { return path_; }
    // False when the file at the path is left alone and changes stay in memory.
    bool writable() const;
    // The copy of a damaged file kept aside (or found already kept); empty when none was needed.
    QString keptAside() const;
    // How many times the file was written so far.
    int saves() const;
    // How many times the file was read and parsed so far.
    int reads() const;
    // Runs on the saving thread after a save has read the file and written the new one, just
    // before it checks the file once more and renames: tests change the file here.
    void setBeforeReplace(std::function<void()> hook);
    // Where the changes that wait for an emptied file are kept: "<file>.unsaved".
    QString unsavedPath() const;
    // The file of a domain under $XDG_CONFIG_HOME/Tolvenor (or ~/.config/Tolvenor).
    static QString pathForDomain(const QString& domain);

private:
    struct Batch;
    struct Examined;
    // A change this program made that waits to be saved.
    struct Change {
        std::optional<QJsonValue> value; // set (a value) or removed
        // What the file held for the key when the change was made, as last read: undefined when
        // it lacked the key (a null member is a value of its own).
        QJsonValue base = QJsonValue(QJsonValue::Undefined);
        // Which look at the file `base` comes from (`looks_` then).
        std::uint64_t look = 0;
    };
    enum class Saved { written, failed, deferred, leftAlone };
    using Deadline = std::chrono::steady_clock::time_point;
    void load();
    // What is at the path now; `known` (a file read before) is returned as it is while the
    // file there is still that one.
    Examined examine(bool forSave, const Examined* known);
    void settleDamage(Examined& e); // keeps a damaged file aside, or finds it cannot be written
    void leaveReadOnly(Examined& e, const QString& place);
    bool unsettled(const Examined& e) const;
    bool emptiedByAPerson(const Examined& e) const; // caller holds fileMutex_
    void keepUnsaved(const Batch& batch);           // caller holds fileMutex_
    void takeUnsaved(Examined& e);                  // at load
    void dropUnsaved();                             // caller holds fileMutex_
    // Before a change is kept: reads the file again when it is another one than last looked
    // at, so that the change is made over the file as it stands. Never waits for a save.
    void lookAgain();
    // Records a change made now over what the file held when last read; caller holds mutex_.
    void pend(const QString& key, std::optional<QJsonValue> value);
    // After a save that found the file holding `root` (and left it as `identity`): `theirs`
    // are the keys whose changes gave way to an edit someone made since.
    void settle(const Batch& batch, const QJsonObject& root, const QStringList& theirs,
                const std::optional<settingsfile::Identity>& identity);
    bool pause(Deadline until); // false when a flush or the end waits for the file
    Saved write(const Batch& batch, Deadline settleBy); // caller holds fileMutex_
    bool writeWaiting(Deadline settleBy); // takes what waits and writes it; holds fileMutex_
    void schedule();                      // caller holds mutex_
    void writerLoop();
    void tellOnce(const QString& key, const QString& line);

    QString path_;
    int saveDelayMs_;
    SettleWaits waits_;

    // Guarded by fileMutex_: what the file held when it was last read or written.
    std::unique_ptr<Examined> last_;
    std::function<void()> beforeReplace_;
    // Guarded by fileMutex_: what "<file>.unsaved" holds when it holds changes that wait here.
    std::optional<QByteArray> unsaved_;

    mutable std::mutex mutex_; // the values and what waits to be written
    QVariantMap values_;
    std::map<QString, Change> pending_;
    std::optional<QJsonObject> replacement_; // replaceAll: the whole file
    // The file's members as this program last read them or saved them (a file found emptied,
    // damaged or gone leaves them as they were): what a change is made over.
    QJsonObject lastRead_;
    // The version of the file last looked at (read or written); none before any.
    std::unique_ptr<settingsfile::Identity> seen_;
    std::uint64_t looks_ = 0; // times `lastRead_` was taken from the file
    // What a change read at the path since the last save, for that save to use unread.
    std::unique_ptr<Examined> lookedAt_;
    bool copyAside_ = false;
    bool writable_ = true;
    QString keptAside_;
    int saves_ = 0;
    int reads_ = 0;
    int flushesWaiting_ = 0; // flushes waiting for the file; a save on the writer makes way
    std::set<QString> told_;

    std::mutex fileMutex_; // one save at a time, in the order changes were taken
    std::condition_variable wake_;
    std::condition_variable hurry_; // a pausing save: a flush or the end waits
    std::thread writer_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> due_;
};

} // namespace platform
