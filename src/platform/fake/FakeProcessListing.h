#pragma once
#include "platform/ProcessListing.h"

#include <mutex>

namespace platform {

// A listing that a test sets; absent means no listing could be made.
class FakeProcessListing : public ProcessListing {
public:
    void set(std::optional<QString> text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }
    std::optional<QString> listing() override {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::optional<QString> text_;
};

} // namespace platform
