#pragma once
// The waits of the debug switches that run the whole model: how long they let the services
// settle before they act, and an event loop run for a set time.

#include <optional>
#include <QString>

namespace EventLoopWait {

// How long the model switches wait before they act, in seconds, from the value of
// RENDER_WAIT: 8 when it is absent or not a finite number.
double modelSwitchWait(const std::optional<QString>& renderWait);
// The same, read from this process's RENDER_WAIT.
double modelSwitchWait();

// Runs the main event loop (timers fire, queued work runs) until `seconds` have passed; at
// once for none.
void runFor(double seconds);

} // namespace EventLoopWait
