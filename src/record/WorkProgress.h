#pragma once
// What an agent reports in a worktree's progress file.

#include "record/Wire.h"
#include "record/WorkStep.h"

struct WorkProgress {
    std::optional<QString> goal{};
    std::optional<QString> state{}; // the agent's own word: "done", "blocked", ...
    qint64 done = 0;                // steps done
    qint64 total = 0;               // steps in all
    std::optional<QString> pr{};    // as the agent writes it
    std::optional<QString> next{};
    std::optional<QString> target{};
    std::optional<std::vector<WorkStep>> steps{}; // in file order; never an empty list
    std::optional<qint64> updatedMin{};           // whole minutes since the last update

    static auto fields() {
        return std::tuple{Wire::field("goal", &WorkProgress::goal),
                          Wire::field("state", &WorkProgress::state),
                          Wire::field("done", &WorkProgress::done),
                          Wire::field("total", &WorkProgress::total),
                          Wire::field("pr", &WorkProgress::pr),
                          Wire::field("next", &WorkProgress::next),
                          Wire::field("target", &WorkProgress::target),
                          Wire::field("steps", &WorkProgress::steps),
                          Wire::field("updatedMin", &WorkProgress::updatedMin)};
    }
    TOLVENOR_WIRE_RECORD(WorkProgress)
};
