#pragma once
// How a process is named, and which working folder splits an application's processes.

#include <cstdint>
#include <optional>
#include <QString>

namespace platform {
struct ProcessReading;
}

namespace ProcessNames {

// True when a title cannot serve as a process name (a command line, a web address, ...).
bool isJunk(const QString& title);

// The title when it is fit to show, else the executable's last path component when that is,
// else nothing.
std::optional<QString> usable(const std::optional<QString>& title,
                              const std::optional<QString>& executable);

// The working folder that separates one group of an application's processes from another.
std::optional<QString> splitFolder(const QString& path, const std::optional<QString>& cwd);

// The display name of a process: the outermost ".app" bundle of its executable path, else the
// file name (or, for a file name that is a version number, the tool's folder above it); the
// kernel's short process name when there is no usable path; nothing when that cannot be read
// either. Safe on any thread.
std::optional<QString> pathName(int32_t pid);

// The same rule on facts already read: the executable path and the kernel's short name.
std::optional<QString> pathName(const std::optional<QString>& executablePath,
                                const std::optional<QString>& kernelName);

// The name a process of a pass over the table goes by, `usable(pathName(path, short name),
// path)`: kept for as long as the table's stamp of that pid stays, so that naming a pass costs
// a look-up per process.
std::optional<QString> nameOf(const platform::ProcessReading& reading);

// The display name of an executable path, for the holds against sleep and the process picker:
// the outermost application bundle's name, else the file name, except that a version-numbered
// file is named by its folder. A path without pieces is returned unchanged.
QString prettyName(const QString& path);

// Prints one "PASS names: ..." or "FAIL names: ..." line per case.
bool selfTest();

} // namespace ProcessNames
