#pragma once
// The whole hook road checked in a throw-away home: install into fixture settings, run the
// helper for real with /bin/sh, read its events back through the spool, remove again, keep a
// hand-edited file byte for byte and a one-line file on one line, and leave alone a Codex
// configuration with a notify program of its own.

#include <functional>
#include <QString>

namespace HookInstallerTests {

// Reports every case through `check` (its name and whether it passed). Returns false only
// when the temporary home is not inside the system's temporary folder; it then reports the
// one case "installer runs in a temp home" as failed and runs nothing else.
bool installerTests(const std::function<void(const QString&, bool)>& check);

} // namespace HookInstallerTests
