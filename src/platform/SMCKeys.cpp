/*
 * Builds and reads the controller's 80-byte key records over an SMCTransport. inputRecord fills
 * the key, size and command into a zeroed record, and call sends it through the struct method,
 * keeping only answers whose result byte is 0. readValue chains two calls: the first asks a key's
 * info for its value's size and type, and the second reads that many value bytes and hands them to
 * decode. A transport failure or a controller refusal at any step ends in nothing, never a partial
 * value.
 */
#include "platform/SMCKeys.h"

#include <cstring>
#include <QtEndian>

namespace platform::smc {
namespace {

// Byte offsets into the record, as laid out in SMCKeys.h; fields the record leaves unnamed stay
// zero.
constexpr int kKeyOffset = 0;
constexpr int kSizeOffset = 28;
constexpr int kTypeOffset = 32;
constexpr int kResultOffset = 40;
constexpr int kCommandOffset = 42;
constexpr int kValueOffset = 48;

// Writes four bytes little-endian at `offset`; only the size and type fields are read back with
// getU32, and the key is written with putU32.
void putU32(SMCTransport::Record& r, int offset, quint32 value) {
    qToLittleEndian(value, r.data() + offset);
}

quint32 getU32(const SMCTransport::Record& r, int offset) {
    return qFromLittleEndian<quint32>(r.data() + offset);
}

} // namespace

// Packs the most significant byte first: "F0Ac" gives 0x46304163, while a text shorter than four
// bytes gives a smaller code with no padding, and an empty text gives 0.
quint32 fourCharCode(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    quint32 code = 0;
    for (int i = 0; i < 4 && i < utf8.size(); ++i)
        code = (code << 8) | quint8(utf8[i]);
    return code;
}

SMCTransport::Record inputRecord(const QString& key, quint8 command, quint32 dataSize) {
    // Value-initialised, so every field the command does not use, the result byte included, goes
    // out as zero.
    SMCTransport::Record r{};
    putU32(r, kKeyOffset, fourCharCode(key));
    putU32(r, kSizeOffset, dataSize);
    r[kCommandOffset] = command;
    return r;
}

std::optional<SMCTransport::Record> call(SMCTransport& transport, const QString& key,
                                         quint8 command, quint32 dataSize) {
    auto out = transport.callStructMethod(kStructMethod, inputRecord(key, command, dataSize));
    // A failed transport call and a nonzero controller result byte both end here as nothing.
    if (!out || (*out)[kResultOffset] != 0) return std::nullopt;
    return out;
}

std::optional<double> decode(quint32 type, const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    if (type == fourCharCode(QStringLiteral("flt "))) {
        if (bytes.size() < 4) return std::nullopt;
        const quint32 bits = qFromLittleEndian<quint32>(b);
        float value;
        // Copies the bits into a float rather than casting the pointer, so the integer's bits are
        // reinterpreted without aliasing the buffer.
        std::memcpy(&value, &bits, sizeof value);
        return double(value);
    }
    if (type == fourCharCode(QStringLiteral("fpe2"))) {
        if (bytes.size() < 2) return std::nullopt;
        // The big-endian word counts quarters: bytes 0x0F 0xA0 give 4000 / 4 = 1000.0.
        return double(qFromBigEndian<quint16>(b)) / 4.0;
    }
    if (type == fourCharCode(QStringLiteral("ui8 "))) {
        if (bytes.size() < 1) return std::nullopt;
        return double(b[0]);
    }
    if (type == fourCharCode(QStringLiteral("ui16"))) {
        if (bytes.size() < 2) return std::nullopt;
        return double(qFromBigEndian<quint16>(b));
    }
    return std::nullopt;
}

std::optional<double> readValue(SMCTransport& transport, const QString& key) {
    const auto info = call(transport, key, kReadKeyInfo, 0);
    if (!info) return std::nullopt;
    const quint32 size = getU32(*info, kSizeOffset);
    const quint32 type = getU32(*info, kTypeOffset);
    // The size comes from the controller: 0, or more than the 32 value bytes a record can carry,
    // is rejected before the second call.
    if (size == 0 || size > kMaxValueSize) return std::nullopt;
    const auto value = call(transport, key, kReadKey, size);
    if (!value) return std::nullopt;
    // Copies exactly `size` bytes from offset 48; with at most 32 bytes, the copy ends within the
    // 80-byte record.
    const QByteArray bytes(reinterpret_cast<const char*>(value->data() + kValueOffset), int(size));
    return decode(type, bytes);
}

} // namespace platform::smc
