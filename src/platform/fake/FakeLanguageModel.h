#pragma once
#include "platform/LanguageModel.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace platform {

// A language model that tests set up: supported or not, available or unavailable for any
// reason, and how each request behaves. Requests run on other threads; every member is safe
// to use from any thread. Destroying the fake releases every waiting request and waits until
// all have returned.
class FakeLanguageModel : public LanguageModel {
public:
    enum class Behaviour {
        answer,        // returns the reply (or nothing when no reply is set)
        fail,          // generation fails: nothing
        throws,        // the backend throws
        neverAnswers,  // waits until cancelled, then gives nothing
        ignoresCancel, // waits until released, cancelled or not, then answers
    };

    ~FakeLanguageModel() override;

    void setSupported(bool supported);
    void setAvailability(Availability availability);
    void setBehaviour(Behaviour behaviour);
    // The record every answering request returns.
    void setReply(const std::optional<QJsonObject>& reply);
    // While held, an answering, failing or throwing request waits until released or cancelled
    // (cancelled gives nothing) before it does what its behaviour says.
    void hold();
    // Lets every waiting request go on (and every later one, until the next hold).
    void release();
    // Ends every waiting request with nothing, and makes every later one give nothing at once
    // (a test's teardown, so that requests still queued never outlive the fake).
    void close();

    // Requests made so far, in order; how many run now; how many saw their cancel flag set.
    std::vector<Request> requests() const;
    int calls() const;
    int running() const;
    int sawCancel() const;
    int availabilityReads() const;

    bool supported() override;
    Availability availability() override;
    std::optional<QJsonObject> respond(const Request& request,
                                       const std::atomic<bool>& cancelled) override;

private:
    // Waits until `done` holds, polling the cancel flag; true when it held.
    bool waitFor(std::unique_lock<std::mutex>& lock, const std::atomic<bool>& cancelled,
                 const std::function<bool()>& done, bool honourCancel);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool supported_ = true;
    Availability availability_ = Availability::available;
    Behaviour behaviour_ = Behaviour::answer;
    std::optional<QJsonObject> reply_;
    bool held_ = false;
    bool closing_ = false;
    uint64_t releases_ = 0;
    std::vector<Request> requests_;
    int running_ = 0;
    int sawCancel_ = 0;
    int availabilityReads_ = 0;
};

} // namespace platform
