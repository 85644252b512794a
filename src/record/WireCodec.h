#pragma once
// The JSON form of the records of Wire.h, made from their field lists. Include it only in the
// source files that define a record's codec (TOLVENOR_WIRE_CODEC).
//
// Writing: a required field is always written, an optional one only when present (never as
// null); an integer as a JSON integer (all 64 bits kept), a list as an array in order. A double
// that is not finite cannot be written: QJsonValue would quietly turn it into null, so the
// encoding fails instead, naming the field.
//
// Reading: a required key that is missing, null or of another JSON type fails; an optional key
// that is missing or null is absent, one of another type fails; unknown keys are ignored; no
// field gets a default. An integer field takes a number with a whole value that fits in 64
// bits. A failure anywhere fails the whole value, and the error names the key path to it.

#include "record/Wire.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <utility>

namespace Wire {

// Where a value sits in the document: a chain of keys and list positions, rendered only when
// something fails ("agentkit.servers[3].ports").
struct Path {
    const Path* parent = nullptr;
    QLatin1String key;
    qsizetype index = -1;

    Path child(QLatin1String k) const { return Path{this, k, -1}; }
    Path element(qsizetype i) const { return Path{this, QLatin1String(), i}; }
    QString text() const;
};

struct Error {
    QString path;
    QString reason;
    // "path: reason", or the reason alone at the top level.
    QString text() const;
};

bool fail(Error& error, const Path& at, const char* reason);

template <class V> struct Codec;

template <> struct Codec<QString> {
    static bool encode(const QString& v, QJsonValue& out, const Path&, Error&) {
        out = v;
        return true;
    }
    static bool decode(const QJsonValue& in, QString& out, const Path& at, Error& e) {
        if (!in.isString()) return fail(e, at, "expected a string");
        out = in.toString();
        return true;
    }
};

// Both spellings of a signed 64-bit integer (qint64 is long long, int64_t is long here).
template <class I>
requires(std::is_integral_v<I>&& std::is_signed_v<I> && sizeof(I) == 8) struct Codec<I> {
    static bool encode(I v, QJsonValue& out, const Path&, Error&) {
        out = QJsonValue(qint64(v));
        return true;
    }
    static bool decode(const QJsonValue& in, I& out, const Path& at, Error& e) {
        if (!in.isDouble()) return fail(e, at, "expected an integer");
        // toInteger answers its default for anything that is not a whole number within 64
        // bits; two different defaults tell that case from a real value.
        const qint64 a = in.toInteger(0), b = in.toInteger(1);
        if (a != b) return fail(e, at, "expected a 64-bit integer");
        out = I(a);
        return true;
    }
};

template <> struct Codec<double> {
    static bool encode(double v, QJsonValue& out, const Path& at, Error& e) {
        if (!std::isfinite(v)) return fail(e, at, "not a finite number");
        out = QJsonValue(v);
        return true;
    }
    static bool decode(const QJsonValue& in, double& out, const Path& at, Error& e) {
        if (!in.isDouble()) return fail(e, at, "expected a number");
        out = in.toDouble();
        return true;
    }
};

template <> struct Codec<bool> {
    static bool encode(bool v, QJsonValue& out, const Path&, Error&) {
        out = QJsonValue(v);
        return true;
    }
    static bool decode(const QJsonValue& in, bool& out, const Path& at, Error& e) {
        if (!in.isBool()) return fail(e, at, "expected true or false");
        out = in.toBool();
        return true;
    }
};

template <> struct Codec<std::map<QString, QString>> {
    static bool encode(const std::map<QString, QString>& v, QJsonValue& out, const Path&, Error&) {
        QJsonObject o;
        for (const auto& [key, value] : v)
            o.insert(key, value);
        out = o;
        return true;
    }
    static bool decode(const QJsonValue& in, std::map<QString, QString>& out, const Path& at,
                       Error& e);
};

template <class V> struct Codec<std::vector<V>> {
    static bool encode(const std::vector<V>& v, QJsonValue& out, const Path& at, Error& e) {
        QJsonArray a;
        for (size_t i = 0; i < v.size(); ++i) {
            QJsonValue item;
            if (!Codec<V>::encode(v[i], item, at.element(qsizetype(i)), e)) return false;
            a.append(item);
        }
        out = a;
        return true;
    }
    static bool decode(const QJsonValue& in, std::vector<V>& out, const Path& at, Error& e) {
        if (!in.isArray()) return fail(e, at, "expected a list");
        const QJsonArray a = in.toArray();
        out.clear();
        out.reserve(size_t(a.size()));
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QJsonValue item = a.at(i);
            if (item.isNull()) return fail(e, at.element(i), "null");
            V value{};
            if (!Codec<V>::decode(item, value, at.element(i), e)) return false;
            out.push_back(std::move(value));
        }
        return true;
    }
};

template <class M> inline constexpr bool isOptional = false;
template <class M> inline constexpr bool isOptional<std::optional<M>> = true;

template <Record T> struct Codec<T> {
    // Fields are written in the order of their keys: a QJsonObject keeps its keys sorted, and
    // appending at the end costs far less than inserting in the middle.
    static bool encodeObject(const T& in, QJsonObject& out, const Path& at, Error& e) {
        for (const Writer write : writersByKey())
            if (!write(in, out, at, e)) return false;
        return true;
    }
    static bool encode(const T& in, QJsonValue& out, const Path& at, Error& e) {
        QJsonObject o;
        if (!encodeObject(in, o, at, e)) return false;
        out = o;
        return true;
    }
    static bool decode(const QJsonValue& in, T& out, const Path& at, Error& e) {
        if (!in.isObject()) return fail(e, at, "expected an object");
        const QJsonObject o = in.toObject();
        return std::apply([&](const auto&... f) { return (decodeField(o, out, f, at, e) && ...); },
                          T::fields());
    }

private:
    using Writer = bool (*)(const T&, QJsonObject&, const Path&, Error&);
    static constexpr size_t fieldCount = std::tuple_size_v<decltype(T::fields())>;

    template <size_t I>
    static bool writeField(const T& in, QJsonObject& out, const Path& at, Error& e) {
        return encodeField(in, out, std::get<I>(T::fields()), at, e);
    }

    template <size_t... I>
    static std::array<std::pair<QLatin1String, Writer>, fieldCount>
    writers(std::index_sequence<I...>) {
        const auto fields = T::fields();
        return {std::pair<QLatin1String, Writer>{std::get<I>(fields).key, &writeField<I>}...};
    }

    static const std::array<Writer, fieldCount>& writersByKey() {
        static const std::array<Writer, fieldCount> sorted = [] {
            auto all = writers(std::make_index_sequence<fieldCount>{});
            std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return QString(a.first) < QString(b.first);
            });
            std::array<Writer, fieldCount> out{};
            for (size_t i = 0; i < fieldCount; ++i)
                out[i] = all[i].second;
            return out;
        }();
        return sorted;
    }

    template <class M>
    static bool encodeField(const T& in, QJsonObject& out, const Field<T, M>& f, const Path& at,
                            Error& e) {
        const M& v = in.*(f.member);
        QJsonValue json;
        if constexpr (isOptional<M>) {
            if (!v) return true;
            if (!Codec<typename M::value_type>::encode(*v, json, at.child(f.key), e)) return false;
        } else {
            if (!Codec<M>::encode(v, json, at.child(f.key), e)) return false;
        }
        out.insert(f.key, json);
        return true;
    }

    template <class M>
    static bool decodeField(const QJsonObject& in, T& out, const Field<T, M>& f, const Path& at,
                            Error& e) {
        const QJsonValue v = in.value(f.key);
        M& target = out.*(f.member);
        if constexpr (isOptional<M>) {
            if (v.isUndefined() || v.isNull()) {
                target.reset();
                return true;
            }
            typename M::value_type value{};
            if (!Codec<typename M::value_type>::decode(v, value, at.child(f.key), e)) return false;
            target = std::move(value);
            return true;
        } else {
            if (v.isUndefined()) return fail(e, at.child(f.key), "missing");
            if (v.isNull()) return fail(e, at.child(f.key), "null");
            return Codec<M>::decode(v, target, at.child(f.key), e);
        }
    }
};

template <Record T> std::optional<QJsonObject> toJson(const T& record, QString* error) {
    QJsonObject out;
    Error e;
    if (Codec<T>::encodeObject(record, out, Path{}, e)) return out;
    if (error) *error = e.text();
    return std::nullopt;
}

template <Record T> std::optional<T> fromJson(const QJsonValue& json, QString* error) {
    T out{};
    Error e;
    if (Codec<T>::decode(json, out, Path{}, e)) return out;
    if (error) *error = e.text();
    return std::nullopt;
}

template <class V>
std::optional<QJsonArray> listToJson(const std::vector<V>& list, QString* error) {
    QJsonValue out;
    Error e;
    if (Codec<std::vector<V>>::encode(list, out, Path{}, e)) return out.toArray();
    if (error) *error = e.text();
    return std::nullopt;
}

template <class V>
std::optional<std::vector<V>> listFromJson(const QJsonValue& json, QString* error) {
    std::vector<V> out;
    Error e;
    if (Codec<std::vector<V>>::decode(json, out, Path{}, e)) return out;
    if (error) *error = e.text();
    return std::nullopt;
}

} // namespace Wire

// In a record's source file: the codec declared by TOLVENOR_WIRE_RECORD.
#define TOLVENOR_WIRE_CODEC(Type)                                                                  \
    std::optional<QJsonObject> Type::toJson(QString* error) const {                                \
        return Wire::toJson(*this, error);                                                         \
    }                                                                                              \
    std::optional<Type> Type::fromJson(const QJsonValue& json, QString* error) {                   \
        return Wire::fromJson<Type>(json, error);                                                  \
    }
