#pragma once
// Whether the screen is locked, and notice when that changes.

#include <functional>
#include <memory>

namespace platform {

class ScreenLock {
public:
    // Keeps notices coming while it lives; dropping it stops them.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    virtual ~ScreenLock() = default;

    // Whether the screen is locked now; false when nothing answers. Blocks the calling thread
    // (a few seconds at most): call it off the main thread.
    virtual bool locked() = 0;

    // Follows the lock state: `onChange` gets each new state, on the main thread, until the
    // subscription is dropped. Nothing when the system gives no such notice. Blocks like
    // `locked()`; any thread.
    virtual std::unique_ptr<Subscription> follow(std::function<void(bool locked)> onChange) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static ScreenLock& current();
    static void install(ScreenLock* lock); // nullptr restores the real one; not owned
};

} // namespace platform
