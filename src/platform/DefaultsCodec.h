#pragma once
// The typed form of a defaults value in JSON, shared by the file store and anyone who needs to
// write a domain to disk: each value is an object {"type": ..., "value": ...}, so it reads back
// with the type it was written with.

#include <optional>
#include <QJsonValue>
#include <QVariant>

namespace platform {

// Null for a type the store does not keep.
QJsonValue encodeDefaultsValue(const QVariant& value);
// Absent for anything not written by `encodeDefaultsValue` (a wrong type reads as absent).
std::optional<QVariant> decodeDefaultsValue(const QJsonValue& json);

} // namespace platform
