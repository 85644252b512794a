#include "cloud/SelfTests.h"

#include "cloud/CloudSync.h"
#include "cloud/RelayKey.h"

std::vector<SelfTestStep> selftests::cloud() {
    return {
        {"B5", CloudSync::selfTest},
        {"B6", RelayKey::selfTest},
    };
}
