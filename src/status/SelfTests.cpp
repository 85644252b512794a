// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"
#include "status/MemoryStrain.h"

std::vector<SelfTestStep> selftests::status() {
    return {
        {"B2", MemoryStrain::selfTest},
    };
}
