#pragma once
#include "platform/Thermal.h"

#include <QString>

namespace platform {

// The thermal state worked out from the kernel's thermal zones and cooling devices:
// - critical: a zone has reached one of its critical or hot trip points;
// - serious: a zone has reached a passive trip point (the kernel throttles there), or a
//   processor cooling device is active;
// - fair: a zone is within 10 °C of its lowest passive trip point;
// - nominal: otherwise, and when there are no zones.
// Linux publishes no pressure level and no change notice; callers poll.
class LinuxThermal : public Thermal {
public:
    // `root` is the thermal class folder.
    explicit LinuxThermal(QString root = QStringLiteral("/sys/class/thermal"));

    ThermalState processThermalState() override;
    std::optional<qint64> pressureLevel() override { return std::nullopt; }
    bool notifyStateChanges(QObject*, std::function<void()>) override { return false; }

private:
    QString root_;
};

} // namespace platform
