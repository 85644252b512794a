#pragma once
// The culprit behind the current load, heat, memory squeeze or battery drain.

#include "record/CauseMember.h"
#include "record/Wire.h"

struct CauseInfo {
    QString name{};
    std::optional<QString> tool{};
    std::optional<QString> pkg{};
    double cores = 0;               // CPU in cores, one decimal
    std::vector<QString> reasons{}; // "busy", "heat", "battery", "memory"
    std::optional<QString> where{}; // a checkout label, a worktree name, or "3 servers"
    std::optional<QString> dir{};
    std::optional<double> gb{};                        // for a memory culprit
    std::optional<qint64> count{};                     // processes of that name in a memory culprit
    std::optional<std::vector<CauseMember>> members{}; // heaviest first

    static auto fields() {
        return std::tuple{Wire::field("name", &CauseInfo::name),
                          Wire::field("tool", &CauseInfo::tool),
                          Wire::field("pkg", &CauseInfo::pkg),
                          Wire::field("cores", &CauseInfo::cores),
                          Wire::field("reasons", &CauseInfo::reasons),
                          Wire::field("where", &CauseInfo::where),
                          Wire::field("dir", &CauseInfo::dir),
                          Wire::field("gb", &CauseInfo::gb),
                          Wire::field("count", &CauseInfo::count),
                          Wire::field("members", &CauseInfo::members)};
    }
    TOLVENOR_WIRE_RECORD(CauseInfo)
};
