#pragma once
// One record of the cloud database: a type, a name in the database's default zone, fields of
// four value types (string, date, list of strings, bytes) and the server's change tag of the
// copy it was read from.

#include <map>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <variant>

namespace platform {

class CloudRecord {
public:
    using Value = std::variant<QString, QDateTime, QStringList, QByteArray>;

    CloudRecord() = default;
    // A record made here: no change tag, so the server has never seen this copy.
    CloudRecord(QString recordType, QString recordName);

    const QString& recordType() const { return recordType_; }
    const QString& recordName() const { return recordName_; }

    // The server's change tag of this copy; empty for a record made here.
    const QString& changeTag() const { return changeTag_; }
    void setChangeTag(QString tag) { changeTag_ = std::move(tag); }

    // A field's value when it holds that type; a value of another type reads as absent.
    std::optional<QString> string(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QByteArray> bytes(const QString& key) const;

    // Dates are kept to the millisecond, in UTC.
    void set(const QString& key, Value value);
    const std::map<QString, Value>& fields() const { return fields_; }

    bool operator==(const CloudRecord&) const = default;

private:
    template <typename T> std::optional<T> get(const QString& key) const;

    QString recordType_;
    QString recordName_;
    QString changeTag_;
    std::map<QString, Value> fields_;
};

} // namespace platform
