#pragma once
// The machine's condition in words: the one-word load state, the almost-out-of-memory flag and
// the short "why" sentences by topic. Pure rules over the current readings, so that the
// snapshot builder, the panel and the tests all get the same words.

#include "process/Workload.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <QString>
#include <vector>

namespace LoadWord {

// The readings the rules look at; a reading that is missing counts as its zero value.
struct Readings {
    int thermal = 0;       // the thermal state's raw value: 0 nominal .. 3 critical
    int32_t pressure = 1;  // memory pressure: 1 normal, 2 warning, 4 critical
    double ramGB = 0;      // installed memory
    double cpuPercent = 0; // CPU use of the whole machine
    std::vector<double> cpuHistory;
    double swapUsedGB = 0;
    double swapTotalGB = 0;
    bool hasBattery = false;
    bool onAC = true;
    double uptimeSeconds = 0;
};

// Memory is critically short: critical pressure, or swap nearly full (less than 8 % free)
// while what is used of it reaches a quarter of the installed memory.
bool memoryCritical(const Readings& r);

// "squeezed", "throttled", "warm" or "busy"; nothing when the machine is not remarkably
// loaded.
std::optional<QString> loadState(const Readings& r);

// Names at most the first two workloads at or above `minimum` percent CPU, each with its
// percent: "Editor (91%) and the fix worktree (50%)". Nothing when none reaches it.
std::optional<QString> because(const std::vector<Workload>& workloads, double minimum);

// The memory line's culprit clause: " · python ×3 hold 12 GB", " · Xcode holds 1.3 GB".
QString culpritClause(const QString& phrase, int members, double gb);

// The sentences by topic ("load", "heat", "battery", "memory"). `clause` gives the memory
// culprit's clause (empty without a culprit); it is asked only when a memory line needs it.
std::map<QString, QString> whyLines(const Readings& r, const std::vector<Workload>& workloads,
                                    const std::function<QString()>& clause);

} // namespace LoadWord
