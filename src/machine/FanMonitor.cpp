/*
 * Reads the fans from the sensor layer: first the fan count under "FNum", then the current,
 * minimum and maximum speed of each fan by its index, skipping any fan whose current speed cannot
 * be read.
 */
#include "machine/FanMonitor.h"

#include "platform/Sensors.h"

#include <cmath>

namespace FanMonitor {
namespace {
constexpr int kMaxFans = 4;
}

std::vector<Fan> read() {
    platform::Sensors& sensors = platform::Sensors::current();
    const double reported = sensors.fanValue(QStringLiteral("FNum")).value_or(0);
    // A count that is negative or not a finite number means no fans.
    int count = 0;
    if (std::isfinite(reported) && reported > 0)
        count = reported >= kMaxFans ? kMaxFans : int(std::trunc(reported));

    std::vector<Fan> fans;
    for (int i = 0; i < count; ++i) {
        const QString prefix = QStringLiteral("F") + QString::number(i);
        const auto rpm = sensors.fanValue(prefix + QStringLiteral("Ac"));
        // The loop goes on past a skipped fan, so the list keeps fan order but can have gaps in
        // index.
        if (!rpm) continue;
        fans.push_back({*rpm, sensors.fanValue(prefix + QStringLiteral("Mn")).value_or(0),
                        sensors.fanValue(prefix + QStringLiteral("Mx")).value_or(0)});
    }
    return fans;
}

} // namespace FanMonitor
