#pragma once
// The onboarding's waits on a hand-driven clock: while an instance lives, every StepTimer made
// is one of these, and the test fires the pending waits of an interval when it likes.

#include "ui/onboarding/model/StepTimer.h"

#include <algorithm>
#include <vector>

class ManualStepTimers {
public:
    class Timer : public StepTimer {
    public:
        explicit Timer(ManualStepTimers* owner) : owner_(owner) { owner_->timers_.push_back(this); }
        ~Timer() override {
            auto& list = owner_->timers_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        void start(std::chrono::milliseconds interval, std::function<void()> fire) override {
            interval_ = interval;
            fire_ = std::move(fire);
        }
        void stop() override { fire_ = nullptr; }
        bool isActive() const override { return bool(fire_); }
        std::chrono::milliseconds interval() const { return interval_; }

    private:
        friend class ManualStepTimers;
        ManualStepTimers* owner_;
        std::chrono::milliseconds interval_{0};
        std::function<void()> fire_;
    };

    ManualStepTimers() {
        StepTimer::installFactory([this] { return std::make_unique<Timer>(this); });
    }
    ~ManualStepTimers() { StepTimer::installFactory({}); }
    ManualStepTimers(const ManualStepTimers&) = delete;
    ManualStepTimers& operator=(const ManualStepTimers&) = delete;

    // Lets every wait of `ms` pending now run out; returns how many did.
    int elapse(int ms) {
        std::vector<Timer*> due;
        for (Timer* t : timers_)
            if (t->isActive() && t->interval().count() == ms) due.push_back(t);
        int fired = 0;
        for (Timer* t : due) {
            // A wait that an earlier one stopped or destroyed does not run.
            if (std::find(timers_.begin(), timers_.end(), t) == timers_.end() || !t->isActive())
                continue;
            auto fire = std::move(t->fire_);
            t->fire_ = nullptr;
            fire();
            ++fired;
        }
        return fired;
    }
    // Waits of `ms` pending now.
    int pending(int ms) const {
        return int(std::count_if(timers_.begin(), timers_.end(), [ms](const Timer* t) {
            return t->isActive() && t->interval().count() == ms;
        }));
    }

private:
    std::vector<Timer*> timers_;
};
