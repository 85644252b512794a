#pragma once
// The one format of self-test lines: "PASS <prefix>: <label>" or "FAIL <prefix>: <label>".

#include <QString>

namespace SelfTestOutput {

// Prints the line and returns `passed`. An empty prefix prints "PASS <label>".
bool report(const QString& prefix, const QString& label, bool passed);

} // namespace SelfTestOutput
