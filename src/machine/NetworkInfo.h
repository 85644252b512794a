#pragma once
// The name of the network the machine is on (the Wi-Fi network's name, "ethernet" or "wifi"),
// kept by a background loop that looks again every 60 seconds.

#include <optional>
#include <QString>

namespace NetworkInfo {

// Starts the loop the first time only; any thread, any number of times. Nothing while the
// program runs inert.
void start();

// The name the last pass found; absent before the first pass ends and while there is no
// default route. Any thread.
std::optional<QString> current();

// One full determination of the name. Blocks (it may wait on a system service); any thread.
std::optional<QString> probe();

// One pass of the loop: a probe, then its result (absent included) becomes `current()`.
void refresh();

// Ends the loop, waiting for a pass under way, and forgets the name, so that the next
// `start()` begins afresh. Runs by itself when the application object goes away.
void stop();

} // namespace NetworkInfo
