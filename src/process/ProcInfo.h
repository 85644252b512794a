#pragma once
// Facts about one process read from the kernel, and the program's own identity.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace ProcInfo {

// Start time; with the executable path it identifies a process, so two reads of the same
// live process give equal dates. Absent for a pid that is gone or unreadable.
std::optional<QDateTime> startTime(int32_t pid);
std::optional<int32_t> parent(int32_t pid);
std::optional<QString> executablePath(int32_t pid);

int32_t ownPID();
// The names the program's own process can appear under (process name, bundle name and
// display name).
const std::set<QString>& ownNames();

// Running applications by pid with their display names. This platform has no source for
// them, so the map is empty.
std::map<int32_t, QString> appNames();

} // namespace ProcInfo
