#pragma once
// The developers' command line: switches that do one job and end the process.

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

class AppModel;

namespace DebugCLI {

// One of the program's own switches. The one table of them: the help prints it, the check of
// the command line reads it, and `switchRequested` finds the jobs in it.
struct Switch {
    enum class Kind {
        job,      // does one job and ends the process
        info,     // --help, --version: answered before anything starts
        modifier, // changes another switch's job (--dark, --all); no line of its own
    };
    const char* name;  // "--probe-jobs"
    const char* usage; // what may follow it, as the help shows it ("[seconds]")
    // How many of the arguments after it are its values. Required ones are taken whatever
    // they are (an action, a machine's identifier); an optional one only when it does not
    // look like a switch (a path, a number of seconds, a negative number included).
    int values;
    bool valuesRequired;
    Kind kind;
    const char* summary; // its line in the help
};
const std::vector<Switch>& switches();

// What the command line (without the program's name) asks for, decided before anything
// starts. A value that follows its switch is no switch; Qt's own switches (`-platform xcb`,
// `-style=fusion`, `--display :1`, `-reverse`, ...) are left to Qt, and words that do not begin
// with "-" are left alone.
struct CommandLine {
    enum class Verdict { run, help, version, unknownSwitch };
    Verdict verdict = Verdict::run;
    QString unknown; // with unknownSwitch: the first argument that is no switch of anyone's
};
CommandLine check(const QStringList& arguments);

// "--help": what the program is and one line per switch.
QString helpText();
// "--version": the program's name and version.
QString versionText();
// For an unknown switch, on standard error: "unknown switch: <it>" and where to look.
QString unknownSwitchText(const QString& argument);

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
