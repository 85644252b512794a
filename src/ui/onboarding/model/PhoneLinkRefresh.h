#pragma once
// While the onboarding is on screen, re-reads every 10 seconds whether a phone has linked,
// but only while the iPhone step is the current one and the cloud link is syncing. A pass asks
// the cloud link and waits for its answer before the next 10 seconds start. Never runs in an
// inert program.

#include <functional>
#include <memory>

class CloudSync;
class StepTimer;

class PhoneLinkRefresh {
public:
    static constexpr int intervalMs = 10 * 1000;

    // `onPhoneStep` says whether the iPhone step is current; `cloud` gives the link (none
    // while there is none).
    PhoneLinkRefresh(std::function<bool()> onPhoneStep, std::function<CloudSync*()> cloud);
    ~PhoneLinkRefresh();
    PhoneLinkRefresh(const PhoneLinkRefresh&) = delete;
    PhoneLinkRefresh& operator=(const PhoneLinkRefresh&) = delete;

    // The view came on screen: a first pass now, then one 10 seconds after each pass has ended.
    // Starting while running changes nothing.
    void start();
    // The view left the screen: no further pass; an answer still on its way is dropped.
    void stop();
    bool running() const { return running_; }
    // How many times the cloud link was asked.
    int checks() const { return checks_; }

private:
    void pass();
    void scheduleNext();

    std::function<bool()> onPhoneStep_;
    std::function<CloudSync*()> cloud_;
    std::unique_ptr<StepTimer> timer_;
    bool running_ = false;
    int checks_ = 0;
    // Changes at every start and stop, so an answer for an earlier run is recognised.
    std::shared_ptr<int> run_ = std::make_shared<int>(0);
};
