#pragma once
#include "platform/Sensors.h"

#include <mutex>
#include <QString>
#include <vector>

namespace platform {

// Sensors and fans from the kernel's hwmon class folder (values in millidegrees Celsius and
// revolutions per minute).
// - Processor dies: AMD's k10temp and zenpower give "Tdie" and "Tccd<n>", and "Tctl" (the
//   control temperature, offset on some parts) only when a device has neither; Intel's
//   coretemp gives one "Core <n>" reading per core (its "Package id" reading is left out);
//   the "cpu_thermal" device of ARM boards stands for the processor as a whole. Every other
//   device (drives, graphics, the board) is not read.
// - Fans: every fan<n>_input of every device, in device order and then fan number order.
class LinuxSensors : public Sensors {
public:
    // `root` is the hwmon class folder.
    explicit LinuxSensors(QString root = QStringLiteral("/sys/class/hwmon"));

    std::vector<double> cpuDieTemperatures() override;
    std::optional<double> fanValue(const QString& key) override;

private:
    struct Fan {
        QString device; // the device folder
        int number = 0; // n of fan<n>_input
    };
    std::optional<std::vector<Fan>> scanFans() const;

    QString root_;
    std::mutex mutex_;         // guards fans_
    std::vector<Fan> fans_;    // as found by the last fan count
    bool fansScanned_ = false; // whether fans_ holds a scan
};

} // namespace platform
