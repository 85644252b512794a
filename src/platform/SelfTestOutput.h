#pragma once
// The one format of self-test lines: "PASS <prefix>: <label>" or "FAIL <prefix>: <label>".

#include <functional>
#include <QString>
#include <utility>
#include <vector>

namespace SelfTestOutput {

// Prints the line and returns `passed`. An empty prefix prints "PASS <label>".
bool report(const QString& prefix, const QString& label, bool passed);

// One case of a self-test's table: its label (UTF-8) and the check that passes it.
using Case = std::pair<const char*, std::function<bool()>>;

// Runs every case in order, each once whatever the others gave, printing its line under
// `prefix`; true when all passed.
bool reportCases(const QString& prefix, const std::vector<Case>& cases);

} // namespace SelfTestOutput
