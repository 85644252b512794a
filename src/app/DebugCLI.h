#pragma once
// The developers' command line: switches that do one job and end the process.

#include <optional>
#include <QStringList>

class AppModel;

namespace DebugCLI {

// Whether the arguments (without the program's name) ask for any of the program's switches,
// those that draw included: such a run does one job, needs no screen and no tray, and runs
// beside a running copy of the program.
bool switchRequested(const QStringList& arguments);

// The switches that need no model. Returns the exit code when a switch acted (the caller
// then ends the process), nothing when the launch should go on.
std::optional<int> handle(const QStringList& arguments);

// `handle` on the process's own arguments; exits when a switch acted.
void runIfRequested(const QStringList& arguments);

// The switches that act on the live model, tested right after it is built and before it is
// published. Returns the exit code when a switch acted, nothing when the launch should go on.
std::optional<int> handle(const QStringList& arguments, AppModel& model);

// `handle` with the model on the process's own arguments; exits when a switch acted.
void runIfRequested(const QStringList& arguments, AppModel& model);

// Ends the process after a model switch acted: every hold goes back, the workers finish, then
// the process exits at once with `code`.
[[noreturn]] void endAfterModelSwitch(AppModel& model, int code);

} // namespace DebugCLI
