#pragma once
// A development server found among the running processes.

#include <cstdint>
#include <optional>
#include <QDateTime>

struct DevServer {
    int32_t pid = 0;
    std::optional<QDateTime> startedAt; // the process start time read when it was found

    bool operator==(const DevServer&) const = default;
};
