/*
 * Lists the analytics self-test steps, each a label with the function it runs.
 */
#include "analytics/SelfTests.h"

#include "analytics/AnalyticsSelfTest.h"

std::vector<SelfTestStep> selftests::analytics() {
    return {
        {"C1", AnalyticsSelfTest::run},
    };
}
