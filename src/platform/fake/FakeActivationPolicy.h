#pragma once
#include "platform/ActivationPolicy.h"

#include <QStringList>

namespace platform {

// The activation policy in memory, with every change and activation written down in order
// ("regular", "accessory", "activate").
class FakeActivationPolicy : public ActivationPolicy {
public:
    Policy policy() override { return policy_; }
    void setPolicy(Policy policy) override {
        policy_ = policy;
        calls << (policy == Policy::regular ? QStringLiteral("regular")
                                            : QStringLiteral("accessory"));
    }
    void activateIgnoringOtherApps() override { calls << QStringLiteral("activate"); }

    QStringList calls;

private:
    Policy policy_ = Policy::accessory;
};

} // namespace platform
