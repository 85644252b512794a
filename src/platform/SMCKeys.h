#pragma once
// The key records of a system management controller (SMC): four-character keys, the 80-byte
// record that carries a command and its answer, and the value types that fans report.
//
// Record layout (integers wider than a byte little-endian):
//   0  key (4)        28 data size (4)   32 data type (4)   40 result (1)
//   42 command (1)    48 value bytes (32)
// Command 9 reads a key's info (its value's size and type), command 5 reads its value.

#include "platform/SMCTransport.h"

#include <optional>
#include <QByteArray>
#include <QString>

namespace platform::smc {

inline constexpr quint8 kReadKeyInfo = 9;
inline constexpr quint8 kReadKey = 5;
inline constexpr quint32 kStructMethod = 2; // the user client's method for key records
inline constexpr quint32 kMaxValueSize = 32;

// The first four bytes of the text's UTF-8 form, the first byte most significant.
quint32 fourCharCode(const QString& text);

// The input record of one command.
SMCTransport::Record inputRecord(const QString& key, quint8 command, quint32 dataSize);

// One command: the output record when the call went through and the controller's result byte
// is 0.
std::optional<SMCTransport::Record> call(SMCTransport& transport, const QString& key,
                                         quint8 command, quint32 dataSize);

// A value decoded by its type code: "flt " (little-endian 32-bit float), "fpe2" (big-endian
// unsigned 16-bit over 4), "ui8 " and "ui16" (big-endian). Nothing for any other type or too
// few bytes.
std::optional<double> decode(quint32 type, const QByteArray& bytes);

// A key's value: its info first, then (for a size from 1 to 32) the value itself, decoded.
std::optional<double> readValue(SMCTransport& transport, const QString& key);

} // namespace platform::smc
