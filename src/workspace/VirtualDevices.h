#pragma once
// Booted iOS simulators and running Android emulators, each listed as a background service.
// A simulator is known by its launcher process ("launchd_sim") and named through the
// simulator tool, whose answer is cached process-wide; an emulator is a "qemu-system" process
// named after the virtual device it was given with "-avd".

#include "process/ProcRecord.h"
#include "workspace/BackgroundService.h"

#include <functional>
#include <map>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace VirtualDevices {

// The simulators and emulators of one process sample, sorted by name.
std::vector<BackgroundService> gather(const std::map<int32_t, ProcRecord>& records);

struct Device {
    QString name;
    QString os; // "iOS 17.2"

    bool operator==(const Device&) const = default;
};

// The devices by identifier in an answer of "simctl list devices booted -j"; absent when the
// answer does not have that shape.
std::optional<std::map<QString, Device>> parseDevices(const QJsonObject& answer);

// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" -> "iOS 17.2".
QString systemVersion(const QString& runtime);

// Tests: the clock the cache is checked against (the system clock when empty), and the cache
// set back to its state at start.
void setClockForTesting(std::function<QDateTime()> clock);
void resetForTesting();

} // namespace VirtualDevices
