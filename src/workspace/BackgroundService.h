#pragma once
// A long-running background service (a simulator, a runner, ...) found among the processes.

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QString>

struct BackgroundService {
    int32_t pid = 0;
    QString kind;                       // "Simulator" for a simulator
    std::optional<QDateTime> startedAt; // the process start time read when it was found
    std::optional<QString> device;      // a simulator's device identifier

    bool operator==(const BackgroundService&) const = default;
};
