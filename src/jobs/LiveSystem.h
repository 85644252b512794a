#pragma once
// The system sources of the sleep-assertion detector on this machine: who holds it awake
// (logind's inhibitors, through the platform layer), which files a process tree has open for
// writing (/proc/<pid>/fd and the open flags in /proc/<pid>/fdinfo), and a file's size and
// last write.

#include "jobs/SleepAssertionDetector.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

namespace LiveSystem {

// The sources the app's detector runs on. On the main thread they answer from what was last
// read off it (the holders with their files, read together), starting the next reading; the
// first poll sees no holder.
SleepAssertionDetector::Sys sys();

// The user's own processes that hold the machine awake now, each once, in the system's order.
// Left out: this program, agents and whatever an agent started (they are watched through
// their own hooks), the operating system's programs and other users' processes. A keep-awake
// wrapper (caffeinate, systemd-inhibit) stands for the command it runs, else for its parent.
std::vector<SleepAssertionDetector::Holder> holders();

// `holders` over a given list of holding pids.
std::vector<SleepAssertionDetector::Holder> holdersOf(const std::vector<int32_t>& pids);

// Regular files that the process, its children or their children have open for writing, each
// once, in no set order.
std::vector<QString> writingFiles(int32_t pid);

// Regular files that one process has open for writing; empty when its descriptors cannot be
// listed.
std::vector<QString> openForWriting(int32_t pid);

// Whether the process, its parent or its grandparent is a known coding agent.
bool isAgent(int32_t pid);

// The process's direct children, at most 256, in the system's order; empty on failure.
std::vector<int32_t> children(int32_t pid);

// Size and last write of a file; absent when it cannot be read.
std::optional<SleepAssertionDetector::FileStat> fileStat(const QString& path);

inline constexpr size_t childLimit = 256;

} // namespace LiveSystem
