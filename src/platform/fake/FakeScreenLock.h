#pragma once
#include "platform/ScreenLock.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

// A lock state that a test sets, with notices it sends by hand.
class FakeScreenLock : public ScreenLock {
public:
    FakeScreenLock();
    void setLocked(bool locked) { locked_ = locked; }
    void setNoticesAvailable(bool available) { noticesAvailable_ = available; }
    // Sets the state and tells every live subscriber; call it on the main thread.
    void announce(bool locked);
    int subscriberCount() const;

    bool locked() override { return locked_; }
    std::unique_ptr<Subscription> follow(std::function<void(bool locked)> onChange) override;

private:
    struct Subscribers {
        std::mutex mutex;
        std::map<int, std::function<void(bool)>> callbacks;
        int next = 0;
    };
    std::atomic<bool> locked_{false};
    std::atomic<bool> noticesAvailable_{true};
    std::shared_ptr<Subscribers> subscribers_;
};

} // namespace platform
