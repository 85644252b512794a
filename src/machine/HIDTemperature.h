#pragma once
// The processor's temperature: the mean of the die sensors' readings that can be trusted.

#include <optional>
#include <vector>

namespace HIDTemperature {

// Reads the die sensors now and averages them (see `average`). Blocks briefly; any thread.
std::optional<double> readCPUAverage();

// The arithmetic mean, in the given order, of the readings above 0 and below 130 °C; nothing
// when none is left (0, negative, 130 and above, and values that are not a number are
// dropped).
std::optional<double> average(const std::vector<double>& readings);

} // namespace HIDTemperature
