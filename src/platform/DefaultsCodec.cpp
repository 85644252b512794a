/*
 * Turns a QVariant into a tagged JSON object {"type": ..., "value": ...} and back, recursing
 * through lists and maps, so a value keeps its type across a save. Encoding a type it does not
 * handle gives null, which the file store's encodedOrRemoved treats as a removal. Decoding
 * anything not in exactly this shape gives absent, and one bad element makes its whole list or map
 * absent.
 */
#include "platform/DefaultsCodec.h"

#include <cmath>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace platform {

namespace {
QJsonObject tagged(const char* type, const QJsonValue& value) {
    return QJsonObject{{"type", QString::fromLatin1(type)}, {"value", value}};
}
} // namespace

QJsonValue encodeDefaultsValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return tagged("bool", v.toBool());
    // Every integer type is written as "int", so an int, unsigned or long long reads back as a
    // qint64.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // As text: a JSON number is a double and would round large integers.
        return tagged("int", QString::number(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = v.toDouble();
        // JSON has no NaN or infinity, so these are written as the strings "nan", "inf" and
        // "-inf", which decoding turns back into doubles.
        if (std::isnan(d)) return tagged("double", QStringLiteral("nan"));
        if (std::isinf(d))
            return tagged("double", d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        return tagged("double", d);
    }
    case QMetaType::QString:
        return tagged("string", v.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        // Written in UTC with milliseconds, so a date always reads back in UTC whatever zone it
        // was set in.
        return tagged("date", v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QStringList:
    // A QStringList is written as an array of "string" values and so reads back as a QVariantList
    // of strings.
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(encodeDefaultsValue(e));
        return tagged("array", a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), encodeDefaultsValue(*it));
        return tagged("dict", o);
    }
    default:
        // An unsupported element inside a list or map becomes null here, and that makes the whole
        // container decode as absent.
        return QJsonValue(QJsonValue::Null);
    }
}

std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString type = o.value("type").toString();
    const QJsonValue value = o.value("value");
    if (type == "bool" && value.isBool()) return QVariant(value.toBool());
    // Text that is not a whole qint64, such as "12x" or one past the range, reads as absent rather
    // than as 0.
    if (type == "int" && value.isString()) {
        bool ok = false;
        qint64 n = value.toString().toLongLong(&ok);
        if (ok) return QVariant(n);
        return std::nullopt;
    }
    if (type == "double") {
        // A finite double comes back as a JSON number; any other value must be one of the three
        // special strings.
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
            // One element that cannot be decoded drops the whole array, so a partly readable list
            // never reads back shorter.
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

} // namespace platform
