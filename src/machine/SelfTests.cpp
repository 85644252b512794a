/*
 * Lists the machine area's self-test steps, each a short code paired with its test function.
 */
#include "machine/SelfTests.h"

#include "machine/AppParts.h"
#include "machine/BrowserTabsReader.h"

std::vector<SelfTestStep> selftests::machine() {
    return {
        {"B3", AppParts::selfTest},
        {"B8", BrowserTabsReader::selfTest},
    };
}
