/*
 * Every struct-method call is logged first. The four-character key code in the first input bytes
 * then picks a key, and byte 42 picks between reporting key info and copying the value. The result
 * goes in byte 40 of the reply.
 */
#include "platform/fake/FakeSMC.h"

#include "platform/SMCKeys.h"

#include <algorithm>
#include <cstring>
#include <QtEndian>

namespace platform {

std::optional<SMCTransport::Record> FakeSMC::callStructMethod(quint32 selector,
                                                              const Record& input) {
    calls_.push_back({selector, input});
    // A broken transport or another selector fails the call, yet the call is still logged.
    if (broken_ || selector != smc::kStructMethod) return std::nullopt;

    Record out{};
    const quint32 code = qFromLittleEndian<quint32>(input.data());
    auto it = std::find_if(keys_.begin(), keys_.end(), [&](const auto& entry) {
        return smc::fourCharCode(entry.first) == code;
    });
    if (it == keys_.end()) {
        out[40] = kKeyNotFound;
        return out;
    }
    const Key& key = it->second;
    switch (input[42]) {
    case smc::kReadKeyInfo: {
        // A non-negative infoSize overrides the real value length, so a test can make key info and
        // the value disagree.
        const quint32 size = key.infoSize >= 0 ? quint32(key.infoSize) : quint32(key.bytes.size());
        qToLittleEndian(size, out.data() + 28);
        qToLittleEndian(smc::fourCharCode(key.type), out.data() + 32);
        break;
    }
    case smc::kReadKey: {
        const quint32 asked = qFromLittleEndian<quint32>(input.data() + 28);
        // Copies the smallest of the asked size, the value length and 32 bytes; asking 8 of a
        // 2-byte value copies 2.
        const size_t n = std::min<size_t>({size_t(asked), size_t(key.bytes.size()), 32});
        std::memcpy(out.data() + 48, key.bytes.constData(), n);
        out[40] = key.valueResult;
        break;
    }
    default:
        out[40] = 0x82; // unknown command
        break;
    }
    return out;
}

} // namespace platform
