#include "app/SelfTests.h"

#include "app/Links.h"
#include "app/MenuBarIcon.h"
#include "app/PreferencesMigration.h"

std::vector<SelfTestStep> selftests::app() {
    return {
        {"B7", Links::selfTest},
        {"B10", MenuBarIcon::selfTest},
        {"B11", PreferencesMigration::selfTest},
    };
}
