#pragma once
// The machine's hardware description as the status snapshot carries it. Every field is
// optional: absent when the system does not tell it.

#include "record/Wire.h"

#include <optional>
#include <QString>

struct HardwareDesc {
    std::optional<QString> name{};   // the model's marketing name
    std::optional<QString> chip{};   // the processor's name
    std::optional<QString> model{};  // the model identifier
    std::optional<QString> memory{}; // installed memory as the hardware report words it
    std::optional<qint64> cores{};   // number of processor cores
    std::optional<QString> os{};     // the system's name and version, with the build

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
