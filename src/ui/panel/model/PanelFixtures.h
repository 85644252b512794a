#pragma once
// Values the state gallery sets to draw the panel in states that need a person's action.
// Main thread only. Outside the gallery (an inert program) nothing reads them.

#include <optional>

namespace PanelFixtures {

// The port of the server whose row starts with its stop question open; absent from the start.
inline std::optional<int> confirmStopPort;

} // namespace PanelFixtures
