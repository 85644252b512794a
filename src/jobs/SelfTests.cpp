/*
 * Returns the jobs self-test steps, each a label and its function.
 */
#include "jobs/SelfTests.h"

#include "jobs/JobsSelfTest.h"
#include "jobs/LegacyNames.h"

std::vector<SelfTestStep> selftests::jobs() {
    return {
        {"B9", JobsSelfTest::run},
        {"B12", LegacyNames::selfTest},
    };
}
