#pragma once
// The fans' speeds and limits, read on demand from the fan controller.

#include <vector>

namespace FanMonitor {

struct Fan {
    double rpm = 0; // current speed, revolutions per minute
    double min = 0; // minimum speed; 0 when unreadable
    double max = 0; // maximum speed; 0 when unreadable
    bool operator==(const Fan&) const = default;
};

// At most four fans in fan order; a fan whose speed cannot be read is left out. Empty when the
// controller cannot be reached or reports no fans. Runs on the caller's thread; one caller at a
// time.
std::vector<Fan> read();

} // namespace FanMonitor
