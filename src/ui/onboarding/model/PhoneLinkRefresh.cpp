/*
 * Runs the phone-link check as a loop that only one place can end. start() runs a first pass at
 * once. Each pass either asks the cloud link and arms the next wait only when the answer arrives,
 * or, when it does not ask, arms the one-shot timer straight away. start and stop both bump the
 * shared run counter, so an answer that belongs to an earlier run is ignored.
 */
#include "ui/onboarding/model/PhoneLinkRefresh.h"

#include "app/Runtime.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/model/StepTimer.h"

PhoneLinkRefresh::PhoneLinkRefresh(std::function<bool()> onPhoneStep,
                                   std::function<CloudSync*()> cloud)
    : onPhoneStep_(std::move(onPhoneStep)), cloud_(std::move(cloud)), timer_(StepTimer::make()) {}

PhoneLinkRefresh::~PhoneLinkRefresh() {
    stop();
}

void PhoneLinkRefresh::start() {
    if (running_) return;
    running_ = true;
    ++*run_;
    pass();
}

void PhoneLinkRefresh::stop() {
    running_ = false;
    ++*run_;
    timer_->stop();
}

void PhoneLinkRefresh::pass() {
    // A stop that came in between, or an inert program, ends the loop here instead of arming the
    // timer again.
    if (!running_ || Runtime::inert.load()) {
        stop();
        return;
    }
    CloudSync* cloud = cloud_ ? cloud_() : nullptr;
    const bool ask =
        onPhoneStep_ && onPhoneStep_() && cloud && cloud->container() && cloud->state().isSyncing();
    // Not asking still keeps the loop alive: while the step is off screen or the link is not
    // syncing, the next look comes one interval later.
    if (!ask) return scheduleNext();
    ++checks_;
    // The answer may come after this object is gone or after a stop: it then does nothing.
    std::weak_ptr<int> run = run_;
    const int current = *run_;
    cloud->checkPhoneNow([this, run, current] {
        const auto alive = run.lock();
        if (!alive || *alive != current) return;
        scheduleNext();
    });
}

void PhoneLinkRefresh::scheduleNext() {
    if (!running_) return;
    timer_->start(std::chrono::milliseconds(intervalMs), [this] { pass(); });
}
