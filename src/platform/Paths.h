#pragma once
// The home folder, the program's support folder, and whether an executable belongs to the
// operating system or to a machine-wide installation.

#include <QString>
#include <cstdint>

namespace Paths {

// Strictness of the system-path test; each level takes in every row at or below it.
enum class SystemScope : uint8_t {
    os = 0,          // the operating system proper
    admin = 1,       // plus administrative binaries
    stockTools = 2,  // plus the stock command-line tools and the vendor's extras
    machineWide = 3, // plus everything installed machine-wide
};

// The user's home folder, without a trailing "/".
QString home();

// True when a row of the system-prefix table at or below `scope` is a literal,
// case-sensitive prefix of `path`.
bool isSystem(const QString& path, SystemScope scope);
inline bool isSystem(const QString& path, int scope) {
    return isSystem(path, static_cast<SystemScope>(scope));
}

// <home>/Library/Application Support/Tolvenor: the hook helper, the spool, the busy-apps
// log and the widget-push configuration live here.
QString supportFolder();

} // namespace Paths
