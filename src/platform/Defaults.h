#pragma once
// Typed user defaults: a value reads back with the type it was written with, and a value of
// the wrong type reads as absent.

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

namespace platform {

class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<QVariant> object(const QString& key) const = 0;
    // Stores bool, int/qint64, double, QString, QStringList, QVariantList, QVariantMap,
    // QByteArray or QDateTime. An invalid QVariant removes the key.
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QVariantMap dictionary() const = 0;        // every key and value
    virtual void replaceAll(const QVariantMap& all) = 0; // used to restore a saved domain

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
// The person's file is never lost to a save: a file that cannot be read (damaged, not a JSON
// object, over the size cap) is first copied aside to "<file>.damaged-<seconds>" and the store
// starts from the members that could still be read; values this program cannot decode are
// written back as they were. A symbolic link is written through to its target only when that
// target is a regular file holding our settings. Anything else at the path (a link elsewhere,
// a FIFO, a device) is never opened blocking and never written: the store then lives in
// memory for this run. Each such case is said once on standard error and in the system log.
class JsonFileDefaults : public Defaults {
public:
    // Settings are a few KB; anything past this is not a settings file of ours.
    static constexpr qint64 maxFileBytes = 8 << 20;

    explicit JsonFileDefaults(QString filePath);
    std::optional<QVariant> object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QVariantMap dictionary() const override;
    void replaceAll(const QVariantMap& all) override;

    QString filePath() const { return path_; }
    // False when the file at the path is left alone and changes stay in memory.
    bool writable() const { return writable_; }
    // The copy of a damaged file kept aside at load; empty when none was needed.
    QString keptAside() const { return keptAside_; }
    // The file of a domain under $XDG_CONFIG_HOME/Tolvenor (or ~/.config/Tolvenor).
    static QString pathForDomain(const QString& domain);

private:
    void load();
    bool save() const; // caller holds the lock

    QString path_;
    QString target_; // where saves go: the path, or the regular file its link names
    bool writable_ = true;
    QString keptAside_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    QJsonObject undecoded_; // members kept as they were read
};

// Typed encoding shared by the file store and anyone who needs to write a domain to disk.
QJsonValue encodeDefaultsValue(const QVariant& value);
std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json);

} // namespace platform
