#pragma once
// One domain among a browser's open tabs.

#include "record/Wire.h"

struct TabDomain {
    QString host{}; // lower case, without a leading www label
    qint64 n = 0;   // tabs open on it

    static auto fields() {
        return std::tuple{Wire::field("host", &TabDomain::host), Wire::field("n", &TabDomain::n)};
    }
    TOLVENOR_WIRE_RECORD(TabDomain)
};
