#pragma once

#include <cstdio>
#include <QString>
#include <syslog.h>

namespace SystemLog {

// One line for the person who looks: on standard error, and in the system log for a program
// started by the desktop, whose standard error nobody reads.
inline void say(int priority, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    ::syslog(priority, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace SystemLog
