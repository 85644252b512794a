#pragma once
// Memory in use and who uses it. For now: the display name of a process's executable, which
// the process sampler also names every process by.

#include <cstdint>
#include <optional>
#include <QString>

class MemoryMonitor {
public:
    // The display name of a process: the outermost ".app" bundle of its executable path, else
    // the file name (or, for a file name that is a version number, the tool's folder above
    // it); the kernel's short process name when there is no usable path; nothing when that
    // cannot be read either. Safe on any thread.
    static std::optional<QString> pathName(int32_t pid);

    // The same rule on facts already read: the executable path and the kernel's short name.
    static std::optional<QString> pathName(const std::optional<QString>& executablePath,
                                           const std::optional<QString>& kernelName);
};
