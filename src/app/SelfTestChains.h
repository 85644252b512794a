#pragma once
// The self-tests that `--selftest` runs, in two chains (A and B) and two single steps (C1, D1).
// Each subsystem lists its own steps in the SelfTests.h of its folder; this collects them.

#include "platform/SelfTestStep.h"

#include <vector>

namespace selftests {

// Every registered step.
std::vector<SelfTestStep> all();

// Runs the chains: A and B stop at their first failure without holding the other back; C1
// always runs; D1 runs only when A, B and C1 all passed. A step that is not registered
// neither runs nor blocks. True when everything that ran passed.
bool runChains(const std::vector<SelfTestStep>& steps);
} // namespace selftests
