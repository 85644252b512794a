#pragma once
// One sample of the busiest workloads; the three lists run in parallel.

#include "record/Wire.h"

struct TopSample {
    std::vector<QString> n{};               // at most five names
    std::vector<qint64> c{};                // CPU percent, whole
    std::optional<std::vector<double>> w{}; // watts, one decimal; always written by this program

    static auto fields() {
        return std::tuple{Wire::field("n", &TopSample::n), Wire::field("c", &TopSample::c),
                          Wire::field("w", &TopSample::w)};
    }
    TOLVENOR_WIRE_RECORD(TopSample)
};
