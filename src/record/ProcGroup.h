#pragma once
// The processes of one tool inside a worktree.

#include "record/Wire.h"

struct ProcGroup {
    QString label{}; // the tool's name
    qint64 count = 0;
    qint64 cpu = 0; // percent of one core, truncated
    double gb = 0;  // GiB, to 0.1

    static auto fields() {
        return std::tuple{Wire::field("label", &ProcGroup::label),
                          Wire::field("count", &ProcGroup::count),
                          Wire::field("cpu", &ProcGroup::cpu), Wire::field("gb", &ProcGroup::gb)};
    }
    TOLVENOR_WIRE_RECORD(ProcGroup)
};
