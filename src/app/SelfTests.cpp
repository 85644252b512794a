// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "platform/Links.h"
#include "app/MenuBarIcon.h"
#include "app/PreferencesMigration.h"
#include "app/SelfTestChains.h"

std::vector<SelfTestStep> selftests::app() {
    return {
        {"B7", Links::selfTest},
        {"B10", MenuBarIcon::selfTest},
        {"B11", PreferencesMigration::selfTest},
    };
}
