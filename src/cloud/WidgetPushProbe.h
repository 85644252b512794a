#pragma once
// `--push-widget`: one widget refresh through a fresh widget pusher on the app's private cloud
// database, its result lines printed as they come back.

namespace WidgetPushProbe {

constexpr int limitMs = 30000;

// Prints the pusher's lines, one per line, and returns 0 whatever they say; 1 when nothing
// came back within the limit.
int run(int limit = limitMs);

} // namespace WidgetPushProbe
