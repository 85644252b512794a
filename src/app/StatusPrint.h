#pragma once
// The `--print-status` switch: after the services have run for a while, the status snapshot
// as the phone would receive it, pretty-printed with sorted keys.

#include <cstdio>

class AppModel;
struct MachineStatus;

namespace StatusPrint {

// Writes the snapshot's JSON to `out` as it is, without a newline after it, and gives 0. A
// snapshot that cannot be encoded writes nothing there: the reason goes to `err`, and 1.
int write(const MachineStatus& status, std::FILE* out, std::FILE* err);

// The whole switch: waits as RENDER_WAIT says (see DebugCLI), builds the snapshot and writes
// it to standard output.
int run(AppModel& model);

} // namespace StatusPrint
