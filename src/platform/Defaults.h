#pragma once
// Typed user defaults: a value reads back with the type it was written with, and a value of
// the wrong type reads as absent.

#include <chrono>
#include <condition_variable>
#include <map>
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

// One JSON file per domain, each value stored with its type, written atomically (mode 0600).
//
// Saves are gathered: a change is written by a writer thread of the store's own at most once
// a second, and `flush()` (at quit, on a termination signal, in the destructor) writes what is
// still waiting. A save reads the file as it is then and applies only what this program set or
// removed since the last save, so keys written or removed by hand or by another writer while
// the program runs are kept as found.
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

    explicit JsonFileDefaults(QString filePath, int saveDelayMs = defaultSaveDelayMs);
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
    // The file of a domain under $XDG_CONFIG_HOME/Tolvenor (or ~/.config/Tolvenor).
    static QString pathForDomain(const QString& domain);

private:
    struct Batch;
    struct Examined;
    void load();
    Examined examine(bool forSave);
    bool write(Batch batch); // caller holds fileMutex_
    bool writeWaiting();     // takes what waits and writes it; caller holds fileMutex_
    void schedule();         // caller holds mutex_
    void writerLoop();
    void tellOnce(const QString& key, const QString& line);

    QString path_;
    int saveDelayMs_;

    mutable std::mutex mutex_; // the values and what waits to be written
    QVariantMap values_;
    std::map<QString, std::optional<QJsonValue>> pending_; // set (a value) or removed
    std::optional<QJsonObject> replacement_;               // replaceAll: the whole file
    bool copyAside_ = false;
    bool writable_ = true;
    QString keptAside_;
    int saves_ = 0;
    std::set<QString> told_;

    std::mutex fileMutex_; // one save at a time, in the order changes were taken
    std::condition_variable wake_;
    std::thread writer_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> due_;
};

// Typed encoding shared by the file store and anyone who needs to write a domain to disk.
QJsonValue encodeDefaultsValue(const QVariant& value);
std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json);

} // namespace platform
