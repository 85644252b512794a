#pragma once
// What the system says about the machine itself: its firmware's product names, its processor,
// its memory, and the operating system.

#include <optional>
#include <QString>

namespace platform {

class Hardware {
public:
    // Each fact is absent when the system does not tell it (or tells only a placeholder).
    struct Report {
        std::optional<QString> productFamily;  // the firmware's product family
        std::optional<QString> productName;    // the firmware's product name
        std::optional<QString> productVersion; // the firmware's product version
        std::optional<QString> boardModel;     // the device tree's model of the board
        std::optional<QString> processor;      // the processor's name
        std::optional<qint64> memoryBytes;     // memory installed
        std::optional<int> physicalCores;      // processor cores, not threads
        std::optional<QString> osName;         // the operating system's name
        std::optional<QString> osVersion;      // its version
        std::optional<QString> kernelRelease;  // the running kernel's release
        bool operator==(const Report&) const = default;
    };

    virtual ~Hardware() = default;

    // Reads every fact now. Blocks briefly; any thread.
    virtual Report report() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Hardware& current();
    static void install(Hardware* hardware); // nullptr restores the real one; not owned
};

} // namespace platform
