/*
 * Lists the status area's self-test steps; step "B2" runs MemoryStrain::selfTest.
 */
#include "status/SelfTests.h"

#include "status/MemoryStrain.h"

std::vector<SelfTestStep> selftests::status() {
    return {
        {"B2", MemoryStrain::selfTest},
    };
}
