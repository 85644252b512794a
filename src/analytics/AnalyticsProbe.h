#pragma once
// The developers' look at the analytics service: sends the first anonymous counts through a
// throw-away service (in-memory store) and reports what went. The key and host come from
// TOLVENOR_ANALYTICS_KEY and TOLVENOR_ANALYTICS_HOST, else from the build; the key is never
// printed.

namespace AnalyticsProbe {

// Prints "sent    <name>" or "WAITING <name>" per log entry after at most 15 seconds; returns
// the exit code: 0 when every entry was sent, 1 when not or when there is none, 2 (after
// "probe: no key (set TOLVENOR_ANALYTICS_KEY)") when the service is not configured.
int run();

} // namespace AnalyticsProbe
