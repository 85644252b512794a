#pragma once
// Which processes listen on TCP ports: read from the system's TCP tables, with the same
// answers lsof gives.

#include "platform/ListeningSockets.h"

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
// gives an empty result without reading anything. Not for the UI thread.
Result scan(const std::optional<std::vector<int32_t>>& pids);

// The listeners grouped: ports per pid in the order met, pids bound beyond loopback.
Result collect(const std::vector<platform::Listener>& listeners);

// The same through lsof: missing or failing, it gives an empty result.
Result scanWithLsof(const std::optional<std::vector<int32_t>>& pids);

// The lsof arguments `scanWithLsof` uses.
QStringList arguments(const std::optional<std::vector<int32_t>>& pids);

// Reads lsof's field output ("p" and "n" lines); malformed lines are skipped.
std::vector<platform::Listener> parseListeners(const QString& output);
Result parse(const QString& output);

// Listeners through lsof for every caller of `scan` (tests with lsof's output as fixtures
// install it).
class LsofSockets : public platform::ListeningSockets {
public:
    std::vector<platform::Listener>
    listeners(const std::optional<std::vector<int32_t>>& pids) override;
};

} // namespace Listening
