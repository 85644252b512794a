#pragma once
// The `--print-status` switch: after the services have run for a while, the status snapshot
// as the phone would receive it, pretty-printed with sorted keys.

#include <cstdio>
#include <optional>
#include <QString>

class AppModel;
struct MachineStatus;

namespace StatusPrint {

// The wait before the snapshot is taken, from the value of RENDER_WAIT: that many seconds, or
// 8 when it is absent or not a finite number.
double waitSeconds(const std::optional<QString>& renderWait);

// Runs the event loop (timers fire, readings land) until `seconds` have passed; at once for
// none.
void runFor(double seconds);

// Writes the snapshot's JSON to `out` as it is, without a newline after it, and gives 0. A
// snapshot that cannot be encoded writes nothing there: the reason goes to `err`, and 1.
int write(const MachineStatus& status, std::FILE* out, std::FILE* err);

// The whole switch: waits as RENDER_WAIT says, builds the snapshot and writes it.
int run(AppModel& model);

} // namespace StatusPrint
