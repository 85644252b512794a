/*
 * Simulates a language model whose requests run on worker threads and wait on one condition
 * variable until the test releases, closes or cancels them. respond records each request and
 * counts it as running; a guard undoes the count and wakes waiters on every exit, a throw
 * included. hold, release and close change shared flags and notify; the destructor closes and then
 * waits until no request is inside respond.
 */
#include "platform/fake/FakeLanguageModel.h"

#include <chrono>

namespace platform {

FakeLanguageModel::~FakeLanguageModel() {
    // Closing first makes every waiting request return; without it the wait below could last
    // forever on a neverAnswers request.
    close();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
}

void FakeLanguageModel::setSupported(bool supported) {
    std::lock_guard lock(mutex_);
    supported_ = supported;
}

void FakeLanguageModel::setAvailability(Availability availability) {
    std::lock_guard lock(mutex_);
    availability_ = availability;
}

void FakeLanguageModel::setBehaviour(Behaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

void FakeLanguageModel::setReply(const std::optional<QJsonObject>& reply) {
    std::lock_guard lock(mutex_);
    reply_ = reply;
}

void FakeLanguageModel::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeLanguageModel::release() {
    std::lock_guard lock(mutex_);
    // releases_ only grows: an ignoresCancel request compares it with its value at the start, so a
    // release during its wait lets it go even if hold is called again.
    held_ = false;
    ++releases_;
    changed_.notify_all();
}

void FakeLanguageModel::close() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
}

std::vector<LanguageModel::Request> FakeLanguageModel::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeLanguageModel::calls() const {
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

int FakeLanguageModel::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int FakeLanguageModel::sawCancel() const {
    std::lock_guard lock(mutex_);
    return sawCancel_;
}

int FakeLanguageModel::availabilityReads() const {
    std::lock_guard lock(mutex_);
    return availabilityReads_;
}

bool FakeLanguageModel::supported() {
    std::lock_guard lock(mutex_);
    return supported_;
}

LanguageModel::Availability FakeLanguageModel::availability() {
    std::lock_guard lock(mutex_);
    ++availabilityReads_;
    return availability_;
}

bool FakeLanguageModel::waitFor(std::unique_lock<std::mutex>& lock,
                                const std::atomic<bool>& cancelled,
                                const std::function<bool()>& done, bool honourCancel) {
    // The cancel flag is not guarded by the mutex, so it is polled.
    while (!done()) {
        if (closing_) return false;
        if (honourCancel && cancelled.load()) return false;
        // The wait is capped at 5 ms because a cancel set elsewhere brings no notify; the flags
        // are checked again after each wake.
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<QJsonObject> FakeLanguageModel::respond(const Request& request,
                                                      const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    ++running_;
    // Declared after lock, so it is destroyed first and updates the counters while the mutex is
    // still held.
    struct Leave {
        FakeLanguageModel* self;
        const std::atomic<bool>& cancelled;
        ~Leave() {
            if (cancelled.load()) ++self->sawCancel_;
            --self->running_;
            self->changed_.notify_all();
        }
    } leave{this, cancelled};

    // A request made after close is still recorded and counted before it gives nothing.
    if (closing_) return std::nullopt;
    // Behaviour and release count are taken once, so changes made during the wait do not alter
    // this request.
    const Behaviour behaviour = behaviour_;
    const uint64_t releasesAtStart = releases_;
    switch (behaviour) {
    case Behaviour::neverAnswers:
        // The condition never holds, so only a cancel or close ends the wait.
        waitFor(
            lock, cancelled, [] { return false; }, true);
        return std::nullopt;
    case Behaviour::ignoresCancel:
        // Waits with cancel ignored and hold not consulted; it gives nothing only when closed.
        if (!waitFor(
                lock, cancelled, [&] { return releases_ != releasesAtStart; }, false))
            return std::nullopt;
        return reply_;
    default:
        break;
    }
    // The hold applies only to answer, fail and throws.
    if (held_ && !waitFor(
                     lock, cancelled, [&] { return !held_; }, true))
        return std::nullopt;
    switch (behaviour) {
    case Behaviour::fail:
        return std::nullopt;
    case Behaviour::throws:
        // The guard still runs while this unwinds, so running and sawCancel stay right.
        throw std::runtime_error("the model failed");
    default:
        return reply_;
    }
}

} // namespace platform
