/*
 * Subscriber callbacks live in a shared block with its own mutex. follow() hands back a token
 * whose destructor removes its callback through a weak pointer, so a token dropped after the fake
 * is gone does nothing.
 */
#include "platform/fake/FakeScreenLock.h"

namespace platform {
namespace {

class Token : public ScreenLock::Subscription {
public:
    Token(std::function<void()> drop) : drop_(std::move(drop)) {}
    ~Token() override { drop_(); }

private:
    std::function<void()> drop_;
};

} // namespace

FakeScreenLock::FakeScreenLock() : subscribers_(std::make_shared<Subscribers>()) {}

void FakeScreenLock::announce(bool locked) {
    locked_ = locked;
    // Callbacks are copied out and called without the lock, so a callback may subscribe or drop a
    // token without deadlocking; one dropped mid-announce may still get this call.
    std::map<int, std::function<void(bool)>> callbacks;
    {
        std::lock_guard lock(subscribers_->mutex);
        callbacks = subscribers_->callbacks;
    }
    for (const auto& [id, callback] : callbacks)
        callback(locked);
}

int FakeScreenLock::subscriberCount() const {
    std::lock_guard lock(subscribers_->mutex);
    return int(subscribers_->callbacks.size());
}

std::unique_ptr<ScreenLock::Subscription>
FakeScreenLock::follow(std::function<void(bool locked)> onChange) {
    // With notices off no subscription is made and the caller gets null.
    if (!noticesAvailable_) return nullptr;
    std::lock_guard lock(subscribers_->mutex);
    const int id = subscribers_->next++;
    subscribers_->callbacks[id] = std::move(onChange);
    std::weak_ptr<Subscribers> weak = subscribers_;
    // IDs only grow, so a dropped token can never remove a later subscriber's callback.
    return std::make_unique<Token>([weak, id] {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->callbacks.erase(id);
        }
    });
}

} // namespace platform
