#pragma once
// The user's home folder and the process environment, injectable for tests.

#include <QString>
#include <optional>

namespace platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The home folder, without a trailing "/".
    virtual QString home() = 0;
    // An environment variable; absent when unset.
    virtual std::optional<QString> value(const QString& name) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Environment& current();
    static void install(Environment* env); // nullptr restores the real one; not owned
};

} // namespace platform
