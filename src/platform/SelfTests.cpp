/*
 * Lists the platform layer's self-test steps: the links check, as step B7.
 */
#include "platform/SelfTests.h"

#include "platform/Links.h"

std::vector<SelfTestStep> selftests::platform() {
    return {
        {"B7", Links::selfTest},
    };
}
