// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"
#include "cloud/CloudSync.h"
#include "cloud/RelayKey.h"
#include "cloud/WidgetPusher.h"

std::vector<SelfTestStep> selftests::cloud() {
    return {
        {"B5", CloudSync::selfTest},
        {"B6",
         [] {
             const bool key = RelayKey::selfTest();
             return WidgetPusher::selfTest() && key;
         }},
    };
}
