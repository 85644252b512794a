#pragma once
// The machine's hardware description, as the hardware report words it.

#include "status/Wire.h"

struct HardwareDesc {
    std::optional<QString> name{}; // the model's marketing name
    std::optional<QString> chip{};
    std::optional<QString> model{};  // the model identifier
    std::optional<QString> memory{}; // installed memory, as the report words it
    std::optional<qint64> cores{};
    std::optional<QString> os{}; // system version and build, beginning "macOS "

    static auto fields() {
        return std::tuple{Wire::field("name", &HardwareDesc::name),
                          Wire::field("chip", &HardwareDesc::chip),
                          Wire::field("model", &HardwareDesc::model),
                          Wire::field("memory", &HardwareDesc::memory),
                          Wire::field("cores", &HardwareDesc::cores),
                          Wire::field("os", &HardwareDesc::os)};
    }
    TOLVENOR_WIRE_RECORD(HardwareDesc)
};
