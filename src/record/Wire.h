#pragma once
// The field lists behind the records that travel as JSON. Each record names its fields once,
// as (key, member) pairs in declaration order, and everything else is made from that list:
// equality and hashing here, the JSON form and its strict decoding in WireCodec.h. A field that
// is not in the list is neither sent, nor read, nor compared, so the three cannot drift apart.
//
// Field types: QString (text), a signed 64-bit integer (qint64 or int64_t), double, bool,
// std::vector of a field type, std::map<QString, QString>, another record, and std::optional of any
// of these (an optional field is absent from the JSON when it holds nothing).

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Wire {

template <class T, class M> struct Field {
    QLatin1String key;
    M T::*member;
};

template <class T, class M> constexpr Field<T, M> field(const char* key, M T::*member) {
    return {QLatin1String(key), member};
}

// A record is a type that lists its fields.
template <class T>
concept Record = requires {
    T::fields();
};

template <Record T> bool equal(const T& a, const T& b) {
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      T::fields());
}

// Hashing feeds every field in declaration order: an optional as a 0/1 marker and its value, a
// list as its count and its elements, a double by its bits (negative zero as zero), a map as
// one order-free sum of its entries. Hash values never leave the process.
namespace detail {

inline void combine(size_t& seed, size_t h) {
    seed ^= h + size_t(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2);
}

inline void feed(size_t& s, const QString& v) {
    combine(s, qHash(v));
}
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void feed(size_t& s, I v) {
    combine(s, size_t(v));
}
inline void feed(size_t& s, bool v) {
    combine(s, v ? 1 : 2);
}
inline void feed(size_t& s, double v) {
    if (v == 0) v = 0; // negative zero equals zero, so it must hash alike
    combine(s, size_t(std::bit_cast<uint64_t>(v)));
}
inline void feed(size_t& s, const std::map<QString, QString>& m) {
    size_t sum = 0;
    for (const auto& [key, value] : m) {
        size_t h = 0;
        feed(h, key);
        feed(h, value);
        sum += h;
    }
    combine(s, m.size());
    combine(s, sum);
}
template <class V> void feed(size_t& s, const std::optional<V>& v);
template <class V> void feed(size_t& s, const std::vector<V>& v);
template <Record T> void feed(size_t& s, const T& r);

template <class V> void feed(size_t& s, const std::optional<V>& v) {
    combine(s, v ? 1 : 0);
    if (v) feed(s, *v);
}
template <class V> void feed(size_t& s, const std::vector<V>& v) {
    combine(s, v.size());
    for (const V& e : v)
        feed(s, e);
}
template <Record T> void feed(size_t& s, const T& r) {
    std::apply([&](const auto&... f) { (feed(s, r.*(f.member)), ...); }, T::fields());
}

} // namespace detail

template <Record T> size_t hash(const T& r, size_t seed) {
    detail::feed(seed, r);
    return seed;
}

// Every text of a record, in nested records, lists and optionals too, handed to
// `f(QLatin1String key, QString& text)` with the key of the field that holds it, to change in
// place. A map's values are texts of the map's field; its keys are not handed over.
namespace detail {

template <class F> void eachText(QString& v, QLatin1String key, F& f) {
    f(key, v);
}
template <class F> void eachText(std::map<QString, QString>& m, QLatin1String key, F& f) {
    for (auto& entry : m)
        f(key, entry.second);
}
template <class V, class F>
requires(std::is_arithmetic_v<V>) void eachText(V&, QLatin1String, F&) {}
template <class V, class F> void eachText(std::optional<V>& v, QLatin1String key, F& f);
template <class V, class F> void eachText(std::vector<V>& v, QLatin1String key, F& f);
template <Record T, class F> void eachText(T& r, QLatin1String key, F& f);

template <class V, class F> void eachText(std::optional<V>& v, QLatin1String key, F& f) {
    if (v) eachText(*v, key, f);
}
template <class V, class F> void eachText(std::vector<V>& v, QLatin1String key, F& f) {
    for (V& e : v)
        eachText(e, key, f);
}
template <Record T, class F> void eachText(T& r, QLatin1String, F& f) {
    std::apply([&](const auto&... field) { (eachText(r.*(field.member), field.key, f), ...); },
               T::fields());
}

} // namespace detail

template <Record T, class F> void eachText(T& r, F f) {
    detail::eachText(r, QLatin1String(), f);
}

} // namespace Wire

// Inside a record's body, after its fields: equality and hashing from its field list, and the
// JSON form (defined in the record's source file with TOLVENOR_WIRE_CODEC).
//   toJson:   the JSON object; absent when a double is not finite (`error` names its path).
//   fromJson: the record; absent when the value breaks the record's rules (`error` names the
//             key path and what was wrong, "ram.top[0].gb: missing").
#define TOLVENOR_WIRE_RECORD(Type)                                                                 \
    bool operator==(const Type& other) const {                                                     \
        return Wire::equal(*this, other);                                                          \
    }                                                                                              \
    TOLVENOR_WIRE_HASH(Type)                                                                       \
    TOLVENOR_WIRE_JSON(Type)

// The parts of TOLVENOR_WIRE_RECORD, for a record that keeps an equality of its own.
#define TOLVENOR_WIRE_HASH(Type)                                                                   \
    friend size_t qHash(const Type& value, size_t seed = 0) {                                      \
        return Wire::hash(value, seed);                                                            \
    }
#define TOLVENOR_WIRE_JSON(Type)                                                                   \
    std::optional<QJsonObject> toJson(QString* error = nullptr) const;                             \
    static std::optional<Type> fromJson(const QJsonValue& json, QString* error = nullptr);
