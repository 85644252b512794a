// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"
#include "process/ProcessMonitor.h"
#include "process/ProcessNames.h"

std::vector<SelfTestStep> selftests::process() {
    return {
        {"B1", ProcessNames::selfTest},
        {"A5", ProcessMonitor::selfTestReap},
        {"A6", ProcessMonitor::selfTestStop},
    };
}
