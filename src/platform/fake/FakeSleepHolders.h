#pragma once
#include "platform/SleepHolders.h"

#include <mutex>

namespace platform {

// Sleep holders that a test sets; counts how often the list was asked for.
class FakeSleepHolders : public SleepHolders {
public:
    void set(std::vector<int32_t> pids) {
        std::lock_guard lock(mutex_);
        pids_ = std::move(pids);
    }
    int queries() const {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    std::vector<int32_t> holders() override {
        std::lock_guard lock(mutex_);
        ++queries_;
        return pids_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> pids_;
    int queries_ = 0;
};

} // namespace platform
