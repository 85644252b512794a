#pragma once
// Long-running processes of the person's own that outlived whatever started them.

#include "process/ProcRecord.h"

#include <optional>
#include <QString>

namespace BackgroundServices {

// A short name for what a process runs: for an executable named after its target (node,
// python, ...) the script it runs, read from the redacted command line; otherwise the
// record's name.
QString stepName(const ProcRecord& record, const std::optional<QString>& command);

// The display name of the browser whose executable lives at `path` ("Chrome", "Chromium",
// "Chrome headless shell", ...); absent when it is no browser.
std::optional<QString> browserName(const QString& path);

} // namespace BackgroundServices
