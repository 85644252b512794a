#pragma once
// The fans: the fastest one's speed and the highest load.

#include "record/Wire.h"

struct FanInfo {
    qint64 rpm = 0;  // revolutions per minute, whole
    double load = 0; // fraction of that fan's maximum, 0 to 1, two decimals

    static auto fields() {
        return std::tuple{Wire::field("rpm", &FanInfo::rpm), Wire::field("load", &FanInfo::load)};
    }
    TOLVENOR_WIRE_RECORD(FanInfo)
};
