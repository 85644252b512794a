#pragma once
// Linux desktops show a program's windows in their task lists by themselves and have no
// separate application icon to switch on or off: the policy is only remembered, and
// activating does nothing beyond what showing a window already does.

#include "platform/ActivationPolicy.h"

namespace platform {

class LinuxActivationPolicy : public ActivationPolicy {
public:
    Policy policy() override { return policy_; }
    void setPolicy(Policy policy) override { policy_ = policy; }
    void activateIgnoringOtherApps() override {}

private:
    Policy policy_ = Policy::accessory; // the program starts in the tray only
};

} // namespace platform
