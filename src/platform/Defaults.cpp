/*
 * Provides typed reads over Defaults::object(), plus an in-memory Defaults kept in a mutex-guarded
 * QVariantMap. Each getter checks the stored variant's exact type and returns absent on a mismatch
 * rather than converting. The exceptions are that integers widen to double and that lists of
 * strings are accepted in either Qt form. MemoryDefaults::set() treats an invalid QVariant as
 * removal, so set() never stores one.
 */
#include "platform/Defaults.h"

#include <mutex>

namespace platform {

// ---- typed getters ---------------------------------------------------------------------

std::optional<bool> Defaults::boolValue(const QString& key) const {
    auto v = object(key);
    // A stored 1 or "YES" is not a bool and reads as absent.
    if (!v || v->typeId() != QMetaType::Bool) return std::nullopt;
    return v->toBool();
}

std::optional<double> Defaults::doubleValue(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    // Int and LongLong widen to double, so a stored 3 reads as 3.0; past 2^53 the double rounds. A
    // numeric string does not count.
    switch (v->typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v->toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> Defaults::intValue(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    // A Double is refused even when it is whole: 2.0 reads as absent here, though doubleValue
    // would accept it.
    if (v->typeId() == QMetaType::Int || v->typeId() == QMetaType::LongLong) return v->toLongLong();
    return std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QString) return std::nullopt;
    return v->toString();
}

std::optional<QStringList> Defaults::stringList(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->typeId() == QMetaType::QStringList) return v->toStringList();
    if (v->typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& e : v->toList()) {
        // A QVariantList qualifies only when every element is a QString. One non-string element,
        // say an int, makes the whole result absent rather than a partial list.
        if (e.typeId() != QMetaType::QString) return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QVariantList> Defaults::list(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    // A QStringList is converted into a QVariantList of strings, so either stored form reads as a
    // list.
    if (v->typeId() == QMetaType::QVariantList || v->typeId() == QMetaType::QStringList)
        return v->toList();
    return std::nullopt;
}

std::optional<QVariantMap> Defaults::map(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v->toMap();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QByteArray) return std::nullopt;
    return v->toByteArray();
}

std::optional<QDateTime> Defaults::date(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QDateTime) return std::nullopt;
    return v->toDateTime();
}

// ---- in memory -------------------------------------------------------------------------

std::optional<QVariant> MemoryDefaults::object(const QString& key) const {
    // Every read and write takes the same mutex, so object() may run on any thread while others
    // write.
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void MemoryDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    // An invalid QVariant means deletion, so set(key, QVariant()) and remove(key) have the same
    // effect.
    if (!value.isValid())
        values_.remove(key);
    else
        values_.insert(key, value);
}

void MemoryDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

QVariantMap MemoryDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock; later set() calls do not change it.
    return values_;
}

void MemoryDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    // Replaces every key at once. Unlike set(), it keeps any invalid values present in the map it
    // is given.
    values_ = all;
}
} // namespace platform
