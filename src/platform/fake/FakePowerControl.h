#pragma once
#include "platform/PowerControl.h"

#include <map>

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
    const std::map<HoldID, QString>& holds() const { return holds_; }

    HoldID createSystemHold(const QString& name) override;
    HoldID createDisplayHold(const QString& name) override;
    void releaseHold(HoldID id) override;
    bool switchLidClosedMode(bool on) override;
    bool lidSetupInstalled() override { return setupInstalled; }
    bool installLidSetup() override;
    void removeLidSetup() override;
    std::optional<bool> lidClosed() override { return lid; }

private:
    std::map<HoldID, QString> holds_; // id -> "system:<name>" or "display:<name>"
    HoldID nextID_ = 1;
    bool lidModeOn_ = false;
    int changeCalls_ = 0;
    int lidSwitchCalls_ = 0;
    int installCalls_ = 0;
    int removeCalls_ = 0;
};

} // namespace platform
