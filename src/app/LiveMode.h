#pragma once
// Live mode: while the phone watches, the model reads the CPU load and the processes every 3
// seconds instead of every 15 and pushes the status after each reading, for two minutes after the
// last
// "/live". It ends by itself. Main thread only.

class AppModel;

namespace LiveMode {

inline constexpr int intervalMs = 3000;
inline constexpr int spanSeconds = 120;

// Sets the model's `liveUntil` to two minutes from now. When live mode is off, it also takes
// one reading at once (the baseline the first firing measures against; nothing is pushed yet)
// and starts the repeating timer, kept as the model's `liveTimer`. Each firing before
// `liveUntil` reads and pushes; the first one after it stops the timer and clears `liveTimer`.
void start(AppModel& model);

} // namespace LiveMode
