/*
 * Builds the one-line text of a process that the agent watcher's patterns match. executable()
 * picks the path or the short name, escapeExecutable() keeps that a single word, and line() joins
 * it to the command line.
 */
#include "awake/ProcessLines.h"

#include "platform/ProcessTable.h"

namespace ProcessLines {

QString executable(const platform::ProcessReading& reading) {
    if (reading.path && !reading.path->isEmpty()) return *reading.path;
    return reading.shortName.value_or(QString());
}

// Example: "/Applications/My App" becomes "/Applications/My\040App".
QString escapeExecutable(const QString& executable) {
    QString out;
    out.reserve(executable.size());
    for (QChar c : executable) {
        if (c == u'\\')
            out += QStringLiteral("\\134");
        else if (c == u' ')
            out += QStringLiteral("\\040");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += u'?';
        else
            out += c;
    }
    return out;
}

QString line(const platform::ProcessReading& reading) {
    const QString command =
        reading.command ? *reading.command
                        : QStringLiteral("[") + reading.shortName.value_or(QString()) + u']';
    return escapeExecutable(executable(reading)) + u' ' + command;
}

} // namespace ProcessLines
