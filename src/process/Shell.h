#pragma once
// Running a command-line tool to completion and reading what it printed.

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

// Full command lines of the given pids through `ps`; pids that ps does not list are absent.
std::map<int32_t, QString> commands(const std::vector<int32_t>& pids);

// The line parser behind `commands`, for tests of malformed output.
std::map<int32_t, QString> parseCommandLines(const QString& output);

} // namespace Shell
