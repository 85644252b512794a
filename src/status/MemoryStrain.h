#pragma once
// The memory-strain rules: which name holds so much memory that it is to blame when memory is
// short. Several processes shown under one name (three python servers, say) count as one
// culprit.

#include <optional>
#include <QString>
#include <utility>
#include <vector>

namespace MemoryStrain {

// The entries of the name with the largest summed memory, heaviest first (equal memory keeps
// list order), when that sum is at least a tenth of the installed memory; nothing otherwise.
std::optional<std::vector<int>> pick(const std::vector<std::pair<QString, double>>& entries,
                                     double ramGB);

// Prints one "memory: " line per case of the picking rule and of the almost-out-of-memory
// rule; true when every case passes.
bool selfTest();

} // namespace MemoryStrain
