#pragma once
// The one piece of an agent transcript that the session readers rely on: the key "cwd"
// written as "cwd":"<path>" (no blanks), found in raw bytes. Invalid UTF-8 inside the path is
// repaired, not refused; a path holding an escaped quote is cut at it.

#include <optional>
#include <QByteArray>
#include <QString>

namespace AgentSessionText {

// The first match in the text.
std::optional<QString> firstCwd(const QByteArray& text);

// The last match in the text (a session that changed folder reports the latest one).
std::optional<QString> lastCwd(const QByteArray& text);

} // namespace AgentSessionText
