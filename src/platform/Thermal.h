#pragma once
// How hot the machine runs: the system's four-level thermal state, its thermal pressure
// level where it publishes one, and notice when the state changes.

#include <functional>
#include <optional>
#include <QtGlobal>

class QObject;

namespace platform {

// Ordered from cool to hottest; compare with < and >.
enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

class Thermal {
public:
    virtual ~Thermal() = default;

    // The thermal state of this process's machine, read now.
    virtual ThermalState processThermalState() = 0;

    // The system's thermal pressure level, read now; absent when the system publishes none.
    virtual std::optional<qint64> pressureLevel() = 0;

    // Calls `onChange` on the main thread whenever the system announces a thermal-state
    // change, for as long as `context` lives. False when the system has no such notice.
    virtual bool notifyStateChanges(QObject* context, std::function<void()> onChange) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Thermal& current();
    static void install(Thermal* thermal); // nullptr restores the real one; not owned
};

} // namespace platform
