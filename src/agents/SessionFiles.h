#pragma once
// What the session readers need of the agents' transcript folders: their subfolders, their
// JSON-lines files with modification times, and the working folder recorded in a file's text.

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace SessionFiles {

struct File {
    QString name; // file name in its folder
    QString path;
    QDateTime modified; // UTC
};

// The "*.jsonl" files of a folder (symbolic links followed; files without a readable
// modification time left out), in name order. None when the folder cannot be listed.
std::optional<std::vector<File>> jsonlFiles(const QString& folder);

// The names of a folder's subfolders (hidden ones included), in name order; empty when the
// folder cannot be listed.
QStringList subfolders(const QString& folder);

// The key "cwd" written as "cwd":"<path>" (no blanks), found in raw bytes. Invalid UTF-8 inside
// the path is repaired, not refused; a path holding an escaped quote is cut at it.
// The first match in the text.
std::optional<QString> firstCwd(const QByteArray& text);
// The last match in the text (a session that changed folder reports the latest one).
std::optional<QString> lastCwd(const QByteArray& text);

} // namespace SessionFiles
