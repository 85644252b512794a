#pragma once
// One job of a self-hosted CI runner, read from the runner's own log, and the texts of its row.

#include "record/Wire.h"

struct RunnerJob {
    QString name{};
    std::optional<QString> workflow{};
    std::optional<QString> branch{};
    std::optional<qint64> pr{};  // pull request number
    std::optional<qint64> run{}; // workflow run number
    std::optional<QString> event{};
    std::optional<qint64> startedMin{}; // whole minutes since it started
    std::optional<QString> result{};  // the runner's word ("Succeeded", ...); absent while running
    std::optional<qint64> endedMin{}; // whole minutes since it ended; absent while running

    static auto fields() {
        return std::tuple{Wire::field("name", &RunnerJob::name),
                          Wire::field("workflow", &RunnerJob::workflow),
                          Wire::field("branch", &RunnerJob::branch),
                          Wire::field("pr", &RunnerJob::pr),
                          Wire::field("run", &RunnerJob::run),
                          Wire::field("event", &RunnerJob::event),
                          Wire::field("startedMin", &RunnerJob::startedMin),
                          Wire::field("result", &RunnerJob::result),
                          Wire::field("endedMin", &RunnerJob::endedMin)};
    }
    TOLVENOR_WIRE_RECORD(RunnerJob)

    // How a finished job ended: a short word and the name of its palette colour ("moonText",
    // "okGreen" or "alert").
    struct Outcome {
        QString word{};
        QString color{};
        bool operator==(const Outcome&) const = default;
    };

    // "CI · build · 3m": the workflow, the name and the age (at least "1m"), those present.
    QString titleLine() const;
    // "#42 · Run tests · feat/x": the pull request, the runner's current step and the branch,
    // those present.
    QString whereLine(const std::optional<QString>& step) const;
    Outcome outcome() const;
};
