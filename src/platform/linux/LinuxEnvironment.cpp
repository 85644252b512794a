/*
 * Reads the home folder and environment variables; home is computed once per process, from HOME or
 * else the real user's password entry, so later changes to HOME are not seen.
 */
#include "platform/linux/LinuxEnvironment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

QString LinuxEnvironment::home() {
    static const QString home = [] {
        QString h;
        // Trailing slashes are removed but a lone "/" is kept; with neither source the result is
        // empty.
        if (const char* env = std::getenv("HOME"); env && *env) h = QString::fromLocal8Bit(env);
        else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            h = QString::fromLocal8Bit(pw->pw_dir);
        while (h.size() > 1 && h.endsWith(u'/')) h.chop(1);
        return h;
    }();
    return home;
}

std::optional<QString> LinuxEnvironment::value(const QString& name) {
    // Unset gives nullopt, while a set but empty variable gives an empty string.
    const char* v = std::getenv(name.toLocal8Bit().constData());
    if (!v) return std::nullopt;
    return QString::fromLocal8Bit(v);
}

} // namespace platform
