#pragma once
// How a process is named, and which working folder splits an application's processes.

#include <QString>
#include <optional>

namespace ProcessNames {

// True when a title cannot serve as a process name (a command line, a web address, ...).
bool isJunk(const QString& title);

// The title when it is fit to show, else the executable's last path component when that is,
// else nothing.
std::optional<QString> usable(const std::optional<QString>& title,
                              const std::optional<QString>& executable);

// The working folder that separates one group of an application's processes from another.
std::optional<QString> splitFolder(const QString& path, const std::optional<QString>& cwd);

// Prints one "PASS names: ..." or "FAIL names: ..." line per case.
bool selfTest();

} // namespace ProcessNames
