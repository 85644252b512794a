#pragma once
// Whether the program starts by itself when the person logs in, and the switch for it.

#include <optional>
#include <QString>

namespace platform {

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Whether the program is registered to start at login and the registration is in force.
    virtual bool enabled() = 0;
    // Absent on success, else the error's description.
    virtual std::optional<QString> registerApp() = 0;
    virtual std::optional<QString> unregisterApp() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static LoginItem& current();
    static void install(LoginItem* item); // nullptr restores the real one; not owned
};

} // namespace platform
