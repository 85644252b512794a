#pragma once
// The machine's heat sensors and fans: the raw readings of the sensors that stand for the
// processor's dies, and the fan controller's values by key.

#include <optional>
#include <QString>
#include <vector>

namespace platform {

class Sensors {
public:
    virtual ~Sensors() = default;

    // Every reading, in degrees Celsius, of the sensors that stand for the processor's dies, in
    // the system's order. Unfiltered: a reading may be 0, out of range or not a number; callers
    // keep what they trust. Empty when there are none. Blocks briefly; any thread.
    virtual std::vector<double> cpuDieTemperatures() = 0;

    // One value of the fan controller by its four-character key: "FNum" (the number of fans),
    // and for fan i (decimal, from 0) "F<i>Ac" (its speed), "F<i>Mn" (its minimum speed) and
    // "F<i>Mx" (its maximum speed), in revolutions per minute. Absent when the controller
    // cannot be reached or the value cannot be read. One caller thread at a time.
    virtual std::optional<double> fanValue(const QString& key) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Sensors& current();
    static void install(Sensors* sensors); // nullptr restores the real one; not owned
};

} // namespace platform
