#pragma once
// Running git in a folder that another process works in. Such a folder's repository config is
// outside input, so every run switches off what that config could otherwise make git start on
// a read-only query: the file-system monitor hook, and external diff and text-conversion
// drivers on diffs. Optional index locks are skipped too, so that reading never writes into
// someone else's repository. (Filter drivers chosen by .gitattributes are not switched off:
// git offers no general way to.)

#include <optional>
#include <QString>
#include <QStringList>

namespace Git {

// The argument vector of a hardened run in `folder`: "-C", the folder, the hardening options,
// then `args` ("--no-ext-diff --no-textconv" added right after a leading "diff").
QStringList arguments(const QString& folder, const QStringList& args);

// Runs /usr/bin/git with success required; its standard output, or absent when it could not
// run or failed.
std::optional<QString> run(const QString& folder, const QStringList& args);

} // namespace Git
