#include "machine/HIDTemperature.h"

#include "platform/Sensors.h"

namespace HIDTemperature {
namespace {
constexpr double kLowest = 0;    // exclusive
constexpr double kHighest = 130; // exclusive: a reading this hot is a broken sensor
} // namespace

std::optional<double> readCPUAverage() {
    return average(platform::Sensors::current().cpuDieTemperatures());
}

std::optional<double> average(const std::vector<double>& readings) {
    double sum = 0;
    int count = 0;
    for (double t : readings) {
        // Written so that a value that is not a number fails both tests.
        if (!(t > kLowest && t < kHighest)) continue;
        sum += t;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

} // namespace HIDTemperature
