#pragma once
// The words for how loaded the machine is, as the snapshot's `load` carries them.

#include <optional>
#include <QString>

enum class MacLoad { busy, warm, throttled, squeezed, exhausted };

// "busy", "warm", "throttled", "squeezed", "exhausted".
QString rawValue(MacLoad load);
// The word matched exactly, case included; absent for any other text.
std::optional<MacLoad> macLoadFromRaw(const QString& raw);
