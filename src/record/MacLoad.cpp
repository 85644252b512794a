/*
 * Converts MacLoad values to and from their words through one table.
 */
#include "record/MacLoad.h"

#include <iterator>

namespace {

// The order must match the enum, because both directions use the index.
constexpr const char* kWords[] = {"busy", "warm", "throttled", "squeezed", "exhausted"};

} // namespace

QString rawValue(MacLoad load) {
    return QString::fromLatin1(kWords[int(load)]);
}

std::optional<MacLoad> macLoadFromRaw(const QString& raw) {
    for (int i = 0; i < int(std::size(kWords)); ++i)
        if (raw == QLatin1String(kWords[i])) return MacLoad(i);
    return std::nullopt;
}
