/*
 * Works out one thermal state from the zones and cooling devices under root_. zoneState rates each
 * zone from its temperature and trip points, and processThermalState combines the zone ratings
 * with std::max. The result is then raised to at least serious when any processor cooling device
 * reports a nonzero state.
 */
#include "platform/linux/LinuxThermal.h"

#include <algorithm>
#include <QDir>
#include <QFile>

#include "platform/linux/SysfsAttribute.h"

namespace platform {
namespace {

constexpr qint64 kFairMarginMilli = 10'000; // 10 °C below the lowest passive trip point

std::optional<QByteArray> attribute(const QString& folder, const QString& name) {
    return sysfs::attribute(folder + QLatin1Char('/') + name);
}

std::optional<qint64> number(const QString& folder, const QString& name) {
    return sysfs::number(folder + QLatin1Char('/') + name);
}

ThermalState zoneState(const QString& zone) {
    auto temp = number(zone, QStringLiteral("temp")); // millidegrees Celsius
    // A zone whose temperature cannot be read counts as nominal.
    if (!temp) return ThermalState::nominal;

    ThermalState state = ThermalState::nominal;
    std::optional<qint64> lowestPassive;
    const QStringList trips =
        QDir(zone).entryList({QStringLiteral("trip_point_*_type")}, QDir::Files);
    for (const QString& typeFile : trips) {
        auto type = attribute(zone, typeFile);
        QString tempFile = typeFile;
        // Turns trip_point_N_type into trip_point_N_temp by replacing the last four characters.
        tempFile.replace(tempFile.size() - 4, 4, QStringLiteral("temp"));
        auto tripTemp = number(zone, tempFile);
        // Unset trip points read as 0 or below (the package sensor of many laptops ships a
        // passive trip at 0 for the user to fill in); they mark nothing.
        if (!type || !tripTemp || *tripTemp <= 0) continue;
        // A reached critical or hot trip sets critical directly.
        if (*type == "critical" || *type == "hot") {
            if (*temp >= *tripTemp) state = ThermalState::critical;
        } else if (*type == "passive") {
            if (*temp >= *tripTemp) state = std::max(state, ThermalState::serious);
            // Tracks the lowest positive passive trip, reached or not, for the fair margin below.
            lowestPassive = std::min(lowestPassive.value_or(*tripTemp), *tripTemp);
        }
    }
    // Fair starts 10 °C below the lowest passive trip. With a trip at 90000, a reading of 80000 or
    // more is at least fair.
    if (lowestPassive && *temp >= *lowestPassive - kFairMarginMilli)
        state = std::max(state, ThermalState::fair);
    return state;
}

// Cooling devices that slow the processor down: ACPI processor throttling, cpufreq cooling
// and idle injection.
bool isProcessorCooling(const QByteArray& type) {
    // Compared case-insensitively, by exact name or by prefix, so thermal-cpufreq-0 matches.
    const QByteArray t = type.toLower();
    return t == "processor" || t.startsWith("thermal-cpufreq") || t.startsWith("cpufreq") ||
           t == "intel_powerclamp";
}

} // namespace

LinuxThermal::LinuxThermal(QString root) : root_(std::move(root)) {}

ThermalState LinuxThermal::processThermalState() {
    QDir dir(root_);
    ThermalState state = ThermalState::nominal;
    bool anyZone = false;
    for (const QString& name :
         dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        anyZone = true;
        state = std::max(state, zoneState(dir.filePath(name)));
    }
    // Without zones the cooling devices are not consulted, and the state is nominal.
    if (!anyZone) return ThermalState::nominal;
    for (const QString& name :
         dir.entryList({QStringLiteral("cooling_device*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = dir.filePath(name);
        auto type = attribute(device, QStringLiteral("type"));
        if (!type || !isProcessorCooling(*type)) continue;
        // A cur_state above 0 means the device is slowing the processor. An unreadable state
        // counts as 0.
        if (number(device, QStringLiteral("cur_state")).value_or(0) > 0)
            state = std::max(state, ThermalState::serious);
    }
    return state;
}

} // namespace platform
