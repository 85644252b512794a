#pragma once
// The road to a system management controller (SMC): one structure-in, structure-out call of its
// kernel user client, an 80-byte key record each way.

#include <array>
#include <optional>
#include <QtGlobal>

namespace platform {

class SMCTransport {
public:
    using Record = std::array<quint8, 80>;

    virtual ~SMCTransport() = default;

    // Calls method `selector` with `input`; the output record, or nothing when the call itself
    // failed (what the controller thought of the command is in the output's result byte).
    virtual std::optional<Record> callStructMethod(quint32 selector, const Record& input) = 0;
};

} // namespace platform
