#pragma once
// The person's light or dark preference for the desktop.

#include <functional>
#include <optional>

class QObject;

namespace platform {

class Appearance {
public:
    virtual ~Appearance() = default;

    // True for a stated dark preference, false for a stated light one; absent when the
    // desktop states none (or cannot be asked). Never waits: the desktop is asked once without
    // waiting and followed from then on, and this is the last preference it stated.
    virtual std::optional<bool> prefersDark() = 0;

    // Calls `onChange` on the main thread each time the stated preference changes (its first
    // answer included), for as long as `context` lives.
    virtual void notifyChanges(QObject* context, std::function<void()> onChange) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static Appearance& current();
    static void install(Appearance* appearance); // nullptr restores the real one; not owned
};

} // namespace platform
