// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "analytics/AnalyticsSelfTest.h"
#include "app/SelfTestChains.h"

std::vector<SelfTestStep> selftests::analytics() {
    return {
        {"C1", AnalyticsSelfTest::run},
    };
}
