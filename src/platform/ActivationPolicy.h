#pragma once
// Whether the program shows in the desktop's application switcher (the Dock of other
// desktops) or lives only in the tray.

namespace platform {

class ActivationPolicy {
public:
    enum class Policy {
        regular,  // an icon among the running applications, and a menu bar
        accessory // tray only
    };

    virtual ~ActivationPolicy() = default;

    virtual Policy policy() = 0;
    virtual void setPolicy(Policy policy) = 0;
    // Brings the program to the front, ahead of other applications.
    virtual void activateIgnoringOtherApps() = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ActivationPolicy& current();
    static void install(ActivationPolicy* policy); // nullptr restores the real one; not owned
};

} // namespace platform
