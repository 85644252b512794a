#pragma once
// The one-shot waits of the onboarding (the phone check's 10 seconds):
// Qt's timers in the program; tests install a factory of their own and fire the waits by hand,
// so no test waits for real time to pass.

#include <chrono>
#include <functional>
#include <memory>

class StepTimer {
public:
    using Factory = std::function<std::unique_ptr<StepTimer>()>;

    virtual ~StepTimer() = default;

    // Calls `fire` once, `interval` from now, on the main thread. Starting again replaces the
    // wait that is pending.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    // Drops the pending wait, if any; `fire` is not called for it.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // A new timer from the installed factory, else one on Qt's event loop.
    static std::unique_ptr<StepTimer> make();
    // Installs the factory `make()` uses; an empty one goes back to Qt's timers.
    static void installFactory(Factory factory);
};
