#pragma once
// The strict reading of the agents' JSON settings: the verdict on whether a file is plain
// JSON, and the decoding of one quoted string. Qt's own parser forgives invalid escapes, raw
// control characters in strings, a byte-order mark and numbers such as "1."; the agents that
// read these files do not, so neither does this.

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace StrictJSON {

// True when `bytes` are exactly one JSON value (RFC 8259) with optional white space around
// it: valid UTF-8, no byte-order mark, no comments, no trailing commas or trailing text.
bool isValid(const QByteArray& bytes);

// The top-level object of a strictly valid document; absent for anything else.
std::optional<QJsonObject> object(const QByteArray& bytes);

// Decodes one quoted JSON string (quotation marks included); absent when it is not exactly
// one valid string.
std::optional<QString> decodeString(const QByteArray& quoted);

// True when `bytes` are well-formed UTF-8.
bool isUtf8(const QByteArray& bytes);

} // namespace StrictJSON
