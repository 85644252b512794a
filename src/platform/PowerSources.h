#pragma once
// The machine's power sources: what the system says about each one, and notice when that
// changes.

#include <functional>
#include <optional>
#include <QVariantMap>
#include <vector>

class QObject;

namespace platform {

// Keys of a power-source description and the values the program looks for. A description is
// a map from these keys to typed values; a key can be missing, and a value can have another
// type than expected, so readers check both.
namespace PowerSourceKey {
inline constexpr const char* type = "Type";                            // text
inline constexpr const char* currentCapacity = "Current Capacity";     // integer, percent
inline constexpr const char* powerSourceState = "Power Source State";  // text
inline constexpr const char* isCharging = "Is Charging";               // bool
inline constexpr const char* timeToFullCharge = "Time to Full Charge"; // integer minutes
inline constexpr const char* timeToEmpty = "Time to Empty";            // integer minutes
} // namespace PowerSourceKey

namespace PowerSourceValue {
inline constexpr const char* internalBattery =
    "InternalBattery";                                       // "Type" of the machine's own battery
inline constexpr const char* acPower = "AC Power";           // "Power Source State" on a charger
inline constexpr const char* batteryPower = "Battery Power"; // "Power Source State" on the battery
} // namespace PowerSourceValue

class PowerSources {
public:
    virtual ~PowerSources() = default;

    // One description per power source, in the system's order; absent when the system gives
    // no power-source information at all.
    virtual std::optional<std::vector<QVariantMap>> descriptions() = 0;

    // Calls `onChange` on the main thread whenever the system announces a power-source
    // change, for as long as `context` lives. False when the system offers no such notice
    // (callers then rely on their own timer).
    virtual bool notifyChanges(QObject* context, std::function<void()> onChange) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static PowerSources& current();
    static void install(PowerSources* sources); // nullptr restores the real one; not owned
};

} // namespace platform
