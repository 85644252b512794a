#include "status/DevServerInfo.h"

#include "status/WireCodec.h"

#include <algorithm>
#include <limits>

TOLVENOR_WIRE_CODEC(DevServerInfo)

namespace {

// The strain rule counts in ints; a wire value beyond that range is clamped, not wrapped.
int clamped(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

std::optional<int> clamped(const std::optional<qint64>& value) {
    if (!value) return std::nullopt;
    return clamped(*value);
}

} // namespace

std::optional<ServerStrain> DevServerInfo::strain() const {
    ServerStrain::Reading reading;
    reading.paused = paused.value_or(false);
    reading.gb = gb;
    reading.gbWas = gbWas;
    reading.gbWasMin = clamped(gbWasMin);
    reading.busyMin = clamped(busyMin);
    reading.cpu = clamped(cpu);
    return ServerStrain::of(reading);
}
