// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/MenuBarIcon.h"
#include "app/SelfTestChains.h"

std::vector<SelfTestStep> selftests::app() {
    return {
        {"B10", MenuBarIcon::selfTest},
    };
}
