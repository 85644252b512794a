#pragma once
// The machine's name as the system shows it to people.

#include <optional>
#include <QString>

namespace platform {

class HostName {
public:
    virtual ~HostName() = default;

    // The name people see for this machine, read now; absent when the system gives none.
    virtual std::optional<QString> localizedName() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static HostName& current();
    static void install(HostName* name); // nullptr restores the real one; not owned
};

} // namespace platform
