/*
 * Returns whatever report a test set last, under a mutex, and counts each read.
 */
#pragma once
#include "platform/Hardware.h"

#include <atomic>
#include <mutex>

namespace platform {

// A hardware report that a test sets.
class FakeHardware : public Hardware {
public:
    void setReport(Report report) {
        std::lock_guard lock(mutex_);
        report_ = std::move(report);
    }
    int reads() const { return reads_; }

    Report report() override {
        // Atomic and bumped outside the lock, so reads needs no lock.
        ++reads_;
        std::lock_guard lock(mutex_);
        return report_;
    }

private:
    std::mutex mutex_;
    Report report_;
    std::atomic<int> reads_{0};
};

} // namespace platform
