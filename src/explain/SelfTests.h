#pragma once
// The `--selftest` steps of the explanations, defined in SelfTests.cpp beside this header.

#include "platform/SelfTestStep.h"

#include <vector>

namespace selftests {
std::vector<SelfTestStep> explain();
} // namespace selftests
