#pragma once
// One kind of process inside an app (its pages, graphics, extensions, ...) with their
// summed figures.

#include "status/Wire.h"

struct AppPart {
    QString k{};    // "pages", "graphics", "extensions", "network", "audio", "app" or "helpers"
    qint64 cpu = 0; // percent of one core, whole
    double gb = 0;  // GiB, one decimal
    qint64 n = 0;   // processes

    static auto fields() {
        return std::tuple{Wire::field("k", &AppPart::k), Wire::field("cpu", &AppPart::cpu),
                          Wire::field("gb", &AppPart::gb), Wire::field("n", &AppPart::n)};
    }
    TOLVENOR_WIRE_RECORD(AppPart)
};
