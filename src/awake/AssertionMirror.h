#pragma once
// The person's own processes that keep the machine from sleeping (a video export, a download,
// a build wrapped in a keep-awake command), under the names the person knows them by, so that
// the agent watcher treats them as running work. No state; callable from any thread.

#include <cstdint>
#include <QString>
#include <vector>

namespace AssertionMirror {

struct Holder {
    int32_t pid = 0; // the process that stands for the hold (for a keep-awake wrapper, its parent)
    QString name;    // its display name
    bool operator==(const Holder&) const = default;
};

// The holders of a hold against system sleep, leaving out `excluding`, each once, sorted by
// name (plain, case-sensitive order; equal names keep the system's order). Processes of other
// users and of the operating system are left out. Empty when the holds cannot be read.
std::vector<Holder> workloadHolders(int32_t excluding);

} // namespace AssertionMirror
