/*
 * Implements field access for a record. The typed getters share one template lookup that gives a
 * value only when the key exists and holds exactly that variant type. set() normalises dates
 * before storing them.
 */
#include "platform/CloudRecord.h"

namespace platform {

CloudRecord::CloudRecord(QString recordType, QString recordName)
    : recordType_(std::move(recordType)), recordName_(std::move(recordName)) {}

template <typename T> std::optional<T> CloudRecord::get(const QString& key) const {
    const auto it = fields_.find(key);
    if (it == fields_.end()) return std::nullopt;
    // std::get_if yields null on a type mismatch, so a date stored under a key read with string()
    // comes back absent rather than converted.
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return std::nullopt;
}

std::optional<QString> CloudRecord::string(const QString& key) const {
    return get<QString>(key);
}

std::optional<QDateTime> CloudRecord::date(const QString& key) const {
    return get<QDateTime>(key);
}

std::optional<QStringList> CloudRecord::stringList(const QString& key) const {
    return get<QStringList>(key);
}

std::optional<QByteArray> CloudRecord::bytes(const QString& key) const {
    return get<QByteArray>(key);
}

void CloudRecord::set(const QString& key, Value value) {
    // The store keeps milliseconds; a copy read back must equal the one written.
    if (auto* date = std::get_if<QDateTime>(&value))
        *date = QDateTime::fromMSecsSinceEpoch(date->toMSecsSinceEpoch(), Qt::UTC);
    // Setting an existing key replaces its value, and the new value may be of another type.
    fields_[key] = std::move(value);
}

} // namespace platform
