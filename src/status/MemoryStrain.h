#pragma once
// The memory-strain rules: which name holds so much memory that it is to blame when memory is
// short. Several processes shown under one name (three python servers, say) count as one
// culprit.

#include "record/CauseMember.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <utility>
#include <vector>

namespace MemoryStrain {

// The processes to blame for memory, all shown under one name.
struct Culprit {
    QString name;                     // the heaviest chosen process's row name
    std::optional<QString> tool;      // that row's tool
    std::optional<QString> pkg;       // that row's package, with a single process only
    std::optional<QString> dir;       // that row's folder, with a single process only
    double gb = 0;                    // the chosen processes' memory, unrounded
    std::vector<CauseMember> members; // heaviest first
    std::vector<int32_t> pids;        // in the same order

    // "python" for one process, "python ×3" for three.
    QString phrase() const {
        if (members.size() < 2) return name;
        return name + QStringLiteral(" \u00d7") + QString::number(members.size());
    }
};

// The entries of the name with the largest summed memory, heaviest first (equal memory keeps
// list order), when that sum is at least a tenth of the installed memory; nothing otherwise.
std::optional<std::vector<int>> pick(const std::vector<std::pair<QString, double>>& entries,
                                     double ramGB);

// Prints one "memory: " line per case of the picking rule and of the almost-out-of-memory
// rule; true when every case passes.
bool selfTest();

} // namespace MemoryStrain
