#include "platform/Defaults.h"

#include "platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <sys/stat.h>

namespace platform {

// ---- typed getters ---------------------------------------------------------------------

std::optional<bool> Defaults::boolValue(const QString& key) const {
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::Bool) return std::nullopt;
    return v->toBool();
}

std::optional<double> Defaults::doubleValue(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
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
    if (v->typeId() == QMetaType::Int || v->typeId() == QMetaType::LongLong)
        return v->toLongLong();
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
        if (e.typeId() != QMetaType::QString) return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QVariantList> Defaults::list(const QString& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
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
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void MemoryDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    if (!value.isValid()) values_.remove(key);
    else values_.insert(key, value);
}

void MemoryDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

QVariantMap MemoryDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void MemoryDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    values_ = all;
}

// ---- typed JSON encoding ---------------------------------------------------------------

namespace {
QJsonObject tagged(const char* type, const QJsonValue& value) {
    return QJsonObject{{"type", QString::fromLatin1(type)}, {"value", value}};
}
} // namespace

QJsonValue encodeDefaultsValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return tagged("bool", v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // As text: a JSON number is a double and would round large integers.
        return tagged("int", QString::number(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = v.toDouble();
        if (std::isnan(d)) return tagged("double", QStringLiteral("nan"));
        if (std::isinf(d)) return tagged("double", d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        return tagged("double", d);
    }
    case QMetaType::QString:
        return tagged("string", v.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList()) a.append(encodeDefaultsValue(e));
        return tagged("array", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), encodeDefaultsValue(*it));
        return tagged("dict", o);
    }
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString type = o.value("type").toString();
    const QJsonValue value = o.value("value");
    if (type == "bool" && value.isBool()) return QVariant(value.toBool());
    if (type == "int" && value.isString()) {
        bool ok = false;
        qint64 n = value.toString().toLongLong(&ok);
        if (ok) return QVariant(n);
        return std::nullopt;
    }
    if (type == "double") {
        if (value.isDouble()) return QVariant(value.toDouble());
        const QString s = value.toString();
        if (s == "nan") return QVariant(std::nan(""));
        if (s == "inf") return QVariant(INFINITY);
        if (s == "-inf") return QVariant(-INFINITY);
        return std::nullopt;
    }
    if (type == "string" && value.isString()) return QVariant(value.toString());
    if (type == "data" && value.isString())
        return QVariant(QByteArray::fromBase64(value.toString().toLatin1()));
    if (type == "date" && value.isString()) {
        QDateTime d = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!d.isValid()) return std::nullopt;
        return QVariant(d.toUTC());
    }
    if (type == "array" && value.isArray()) {
        QVariantList list;
        for (const QJsonValue& e : value.toArray()) {
            auto d = decodeDefaultsValue(e);
            if (!d) return std::nullopt;
            list << *d;
        }
        return QVariant(list);
    }
    if (type == "dict" && value.isObject()) {
        QVariantMap map;
        const QJsonObject inner = value.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            auto d = decodeDefaultsValue(*it);
            if (!d) return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// ---- JSON file -------------------------------------------------------------------------

QString JsonFileDefaults::pathForDomain(const QString& domain) {
    Environment& env = Environment::current();
    QString base = env.value("XDG_CONFIG_HOME").value_or(QString());
    if (base.isEmpty() || !base.startsWith(u'/')) base = env.home() + "/.config";
    return base + "/Tolvenor/" + domain + ".json";
}

JsonFileDefaults::JsonFileDefaults(QString filePath) : path_(std::move(filePath)) { load(); }

void JsonFileDefaults::load() {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(64 << 20));
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A value we cannot read is skipped, the rest of the domain still loads.
        if (auto v = decodeDefaultsValue(*it)) values_.insert(it.key(), *v);
    }
}

bool JsonFileDefaults::save() const {
    QJsonObject root;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        QJsonValue v = encodeDefaultsValue(*it);
        if (!v.isNull()) root.insert(it.key(), v);
    }
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

std::optional<QVariant> JsonFileDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonFileDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    if (!value.isValid()) values_.remove(key);
    else values_.insert(key, value);
    save();
}

void JsonFileDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    if (values_.remove(key) > 0) save();
}

QVariantMap JsonFileDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void JsonFileDefaults::replaceAll(const QVariantMap& all) {
    std::lock_guard lock(mutex_);
    values_ = all;
    save();
}

} // namespace platform
