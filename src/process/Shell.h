#pragma once
// Running a command-line tool to completion and reading what it printed.

#include "platform/CommandLines.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Shell {

// Runs the program at `path` with `args`. Absent when it could not be started, ran past the
// time limit, or (with `requireSuccess`) exited non-zero; otherwise its output as UTF-8 with
// invalid sequences replaced.
std::optional<QString> run(const QString& path, const QStringList& args,
                           bool requireSuccess = false);

// `run` without requireSuccess, parsed as a JSON object; absent when the output is not one.
std::optional<QJsonObject> json(const QString& path, const QStringList& args);

// Full command lines of the given pids as `ps -o command=` prints them, read from the process
// table; pids that are not running are absent. Not for the UI thread.
std::map<int32_t, QString> commands(const std::vector<int32_t>& pids);
// The same, only from what the process table's newest pass holds: for the UI thread.
std::map<int32_t, QString> knownCommands(const std::vector<int32_t>& pids);
// The same through `ps` itself; pids that ps does not list are absent.
std::map<int32_t, QString> commandsFromPs(const std::vector<int32_t>& pids);

// Command lines through `ps` for every caller of `commands` (tests with ps's output as
// fixtures install it).
class PsCommandLines : public platform::CommandLines {
public:
    std::map<int32_t, QString> of(const std::vector<int32_t>& pids) override {
        return commandsFromPs(pids);
    }
    std::map<int32_t, QString> known(const std::vector<int32_t>& pids) override {
        return commandsFromPs(pids);
    }
};

// The line parser behind `commands`, for tests of malformed output.
std::map<int32_t, QString> parseCommandLines(const QString& output);

} // namespace Shell
