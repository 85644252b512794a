#include "app/SelfTests.h"

#include "app/MenuBarIcon.h"
#include "app/PreferencesMigration.h"

std::vector<SelfTestStep> selftests::app() {
    return {
        {"B10", MenuBarIcon::selfTest},
        {"B11", PreferencesMigration::selfTest},
    };
}
