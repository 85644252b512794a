#pragma once
#include "platform/Hardware.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The machine described from Linux's own files:
// - product family, name and version from the firmware's DMI table (<sys>/class/dmi/id),
//   leaving out the placeholders firmware ships unfilled ("To Be Filled By O.E.M." and the
//   like); the board's model from the device tree (<sys>/firmware/devicetree/base/model);
// - the processor's name and the physical core count from <proc>/cpuinfo;
// - memory from the online memory blocks (<sys>/devices/system/memory), else the kernel's
//   MemTotal (<proc>/meminfo), which leaves out what the firmware and the kernel keep;
// - the system's name and version from os-release (<etc>/os-release, else
//   <usrlib>/os-release) and the kernel release from <proc>/sys/kernel/osrelease.
class LinuxHardware : public Hardware {
public:
    struct Roots {
        QString sys = QStringLiteral("/sys");
        QString proc = QStringLiteral("/proc");
        QString etc = QStringLiteral("/etc");
        QString usrLib = QStringLiteral("/usr/lib");
    };
    LinuxHardware() = default;
    explicit LinuxHardware(Roots roots) : roots_(std::move(roots)) {}

    Report report() override;

    // The parsers, for tests of odd input.
    struct CPUInfo {
        std::optional<QString> processor;
        std::optional<int> physicalCores;
    };
    static CPUInfo parseCPUInfo(const QByteArray& text);
    // The value of `key` in an os-release file, unquoted and unescaped.
    static std::optional<QString> osReleaseValue(const QByteArray& text, const QString& key);

private:
    std::optional<qint64> memoryBytes() const;

    Roots roots_;
};

} // namespace platform
