#pragma once
// The three vital signs that have a history: CPU use, memory in use and chip temperature.

#include <array>
#include <QString>

enum class Vital { cpu, memory, temperature };

// Left to right, as the vitals strip shows them.
inline constexpr std::array<Vital, 3> allVitals = {Vital::cpu, Vital::memory, Vital::temperature};

// The vital's name: "CPU", "Memory", "Temperature"; also its identity.
QString vitalName(Vital vital);
