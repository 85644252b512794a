#pragma once
#include "platform/PowerControl.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace platform {

// Power holds kept in memory: tests say what fails and look at what is held and how often the
// engine asked.
class FakePowerControl : public PowerControl {
public:
    // What the next calls answer.
    bool systemHoldFails = false;
    bool displayHoldFails = false;
    bool lidOnFails = false;
    bool lidOffFails = false;
    bool setupInstalled = false;
    bool installerPresent = true;
    // What installing and removing the setup do to `setupInstalled` and to the switch.
    bool installWorks = true;
    bool removeWorks = true;
    std::optional<bool> lid;
    // Answers off the main thread like a real backend, each call first running `beforeAnswer`
    // there (a test can hold the answer back with it).
    bool slow = false;
    std::function<void()> beforeAnswer;

    // What is held now.
    int systemHolds() const;
    int displayHolds() const;
    bool lidModeOn() const { return lidModeOn_; }
    // Every call that takes or gives back something (holds and lid switches in both
    // directions), and the lid switches alone.
    int changeCalls() const { return changeCalls_; }
    int lidSwitchCalls() const { return lidSwitchCalls_; }
    int installCalls() const { return installCalls_; }
    int removeCalls() const { return removeCalls_; }
    std::map<HoldID, QString> holds() const {
        std::lock_guard lock(mutex_);
        return holds_;
    }

    bool answersAtOnce() const override { return !slow; }
    HoldID createSystemHold(const QString& name) override;
    HoldID createDisplayHold(const QString& name) override;
    void releaseHold(HoldID id) override;
    bool switchLidClosedMode(bool on) override;
    bool lidSetupInstalled() override { return setupInstalled; }
    bool installLidSetup() override;
    void removeLidSetup() override;
    std::optional<bool> lidClosed() override { return lid; }

private:
    void answering();

    mutable std::recursive_mutex mutex_; // slow answers come from the pool
    std::map<HoldID, QString> holds_;    // id -> "system:<name>" or "display:<name>"
    HoldID nextID_ = 1;
    bool lidModeOn_ = false;
    int changeCalls_ = 0;
    int lidSwitchCalls_ = 0;
    int installCalls_ = 0;
    int removeCalls_ = 0;
};

} // namespace platform
