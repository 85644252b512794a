#pragma once
// Which processes listen on TCP ports, as lsof reports them.

#include <cstdint>
#include <map>
#include <optional>
#include <QString>
#include <set>
#include <vector>

namespace Listening {

struct Result {
    std::map<int32_t, std::vector<int>> ports; // per pid, in the order first seen, no repeats
    std::set<int32_t> exposed; // pids with a socket bound to an address other than loopback
    bool operator==(const Result&) const = default;
};

// The TCP listeners among `pids`, or among every process when `pids` is absent. An empty list
// gives an empty result without running anything; lsof missing or failing gives an empty one.
Result scan(const std::optional<std::vector<int32_t>>& pids);

// The lsof arguments `scan` uses.
QStringList arguments(const std::optional<std::vector<int32_t>>& pids);

// Reads lsof's field output ("p" and "n" lines); malformed lines are skipped.
Result parse(const QString& output);

} // namespace Listening
