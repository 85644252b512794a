#pragma once
// Process-wide switches.

#include <atomic>

namespace Runtime {

// Set once by the state gallery before it builds its own model, never cleared: while true the
// program does nothing outward (no power holds, no hooks, no cloud, no timers).
inline std::atomic<bool> inert{false};

} // namespace Runtime
