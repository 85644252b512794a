#pragma once
// Running an outside program by argument vector and reading its standard output.

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

struct CommandResult {
    QByteArray output;  // everything the program wrote to standard output
    int exitStatus = 0; // exit code, or 128 + signal number when killed by a signal
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `path` (never looked up on the search path) with `args`, standard error to the
    // null device, standard input and environment inherited. Reads the output to its end
    // before waiting. Absent when the program cannot be started or outlives `timeoutMs`
    // (it is then killed with its process group).
    virtual std::optional<CommandResult> run(const QString& path, const QStringList& args,
                                             int timeoutMs) = 0;

    // The program is quitting: every child still running is ended with its process group, and
    // later runs start nothing (they give nothing at once). Safe to call more than once.
    virtual void endAll() {}

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static CommandRunner& current();
    static void install(CommandRunner* runner); // nullptr restores the real one; not owned
};

// A hung tool must not block its worker for good.
inline constexpr int kDefaultCommandTimeoutMs = 60'000;

} // namespace platform
