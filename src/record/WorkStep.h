#pragma once
// One step of an agent's reported progress.

#include "record/Wire.h"

struct WorkStep {
    QString text{};
    bool done = false;

    static auto fields() {
        return std::tuple{Wire::field("text", &WorkStep::text),
                          Wire::field("done", &WorkStep::done)};
    }
    TOLVENOR_WIRE_RECORD(WorkStep)
};
