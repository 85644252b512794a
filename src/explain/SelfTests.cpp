/*
 * Supplies the explanations' self-test steps, of which there are none.
 */
#include "explain/SelfTests.h"

std::vector<SelfTestStep> selftests::explain() {
    return {};
}
