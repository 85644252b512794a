/*
 * Keeps power holds in a map from ID to a prefixed name and counts calls, so tests can check what
 * was taken and released. Creating a hold and switching the lid mode on first call answering().
 * Outside the mutex, so a slow-mode hook that waits does not block readers such as systemHolds().
 */
#include "platform/fake/FakePowerControl.h"

namespace platform {

void FakePowerControl::answering() {
    if (slow && beforeAnswer) beforeAnswer();
}

// Counts by prefix: a system hold named "x" is stored as "system:x" and counted here only.
int FakePowerControl::systemHolds() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [id, what] : holds_)
        n += what.startsWith(QStringLiteral("system:"));
    return n;
}

int FakePowerControl::displayHolds() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [id, what] : holds_)
        n += what.startsWith(QStringLiteral("display:"));
    return n;
}

PowerControl::HoldID FakePowerControl::createSystemHold(const QString& name) {
    answering();
    std::lock_guard lock(mutex_);
    ++changeCalls_;
    // A failed creation still counts as a change call and returns 0 without using an ID, so the
    // next success gets the same ID.
    if (systemHoldFails) return 0;
    holds_[nextID_] = QStringLiteral("system:") + name;
    // IDs start at 1, so 0 never names a real hold.
    return nextID_++;
}

PowerControl::HoldID FakePowerControl::createDisplayHold(const QString& name) {
    answering();
    std::lock_guard lock(mutex_);
    ++changeCalls_;
    if (displayHoldFails) return 0;
    holds_[nextID_] = QStringLiteral("display:") + name;
    return nextID_++;
}

void FakePowerControl::releaseHold(HoldID id) {
    std::lock_guard lock(mutex_);
    ++changeCalls_;
    holds_.erase(id);
}

bool FakePowerControl::switchLidClosedMode(bool on) {
    // Only switching on waits on the hook; switching off answers at once even in slow mode.
    if (on) answering();
    std::lock_guard lock(mutex_);
    ++changeCalls_;
    ++lidSwitchCalls_;
    if (on ? lidOnFails : lidOffFails) return false;
    lidModeOn_ = on;
    return true;
}

bool FakePowerControl::installLidSetup() {
    ++installCalls_;
    // Without an installer the call fails and nothing changes.
    if (!installerPresent) return false;
    if (installWorks) {
        setupInstalled = true;
        // A working install also clears both lid failures, so later switches succeed; with
        // installWorks false the call still returns true but changes nothing.
        lidOnFails = lidOffFails = false;
    }
    return true;
}

void FakePowerControl::removeLidSetup() {
    ++removeCalls_;
    if (removeWorks) setupInstalled = false;
}

} // namespace platform
