// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"

std::vector<SelfTestStep> selftests::app() {
    return {};
}
