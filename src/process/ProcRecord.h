#pragma once
// One sampled process, as the sampler saw it in its last reading.

#include <cstdint>
#include <optional>
#include <QString>

struct ProcRecord {
    int32_t pid = 0;
    int32_t ppid = 0;           // 0 when the parent could not be read
    QString name;               // display name chosen by the sampler; never empty
    QString path;               // executable path; empty when unreadable
    std::optional<QString> cwd; // working folder; absent when unreadable
    double cpu = 0;             // percent of one core over the interval
    uint64_t footprint = 0;     // physical memory footprint in bytes
    uint64_t io = 0;            // disk bytes read plus written over the process's life
    double watts = 0;           // average power over the interval
    // The table's stamp of the process's program (`ProcessReading::programStamp`): while a
    // pid keeps it, its path and name are those of the last reading. 0 where unknown.
    uint64_t programStamp = 0;

    bool operator==(const ProcRecord&) const = default;
};
