/*
 * Turns a dev server's snapshot figures into its strain warning, its local link and its stop
 * prompt, and gives the record its JSON form through the codec macro.
 */
#include "record/DevServerInfo.h"

#include "record/WireCodec.h"

#include <algorithm>
#include <limits>

TOLVENOR_WIRE_CODEC(DevServerInfo)

namespace {

// The strain rule counts in ints; a wire value beyond that range is clamped, not wrapped.
int clamped(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// An absent figure stays absent rather than becoming 0.
std::optional<int> clamped(const std::optional<qint64>& value) {
    if (!value) return std::nullopt;
    return clamped(*value);
}

} // namespace

// An absent paused counts as false, and the 64-bit figures are narrowed with clamping before
// ServerStrain::of decides; for example, busyMin 5000000000 becomes 2147483647.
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

std::optional<QUrl> DevServerInfo::localURL() const {
    if (ports.empty()) return std::nullopt;
    return QUrl(QStringLiteral("http://localhost:") + QString::number(ports.front()));
}

QString DevServerInfo::stopQuestion() const {
    QString question = QStringLiteral("Stop ") + kind;
    if (!ports.empty()) question += QStringLiteral(" :") + QString::number(ports.front());
    return question + u'?';
}
