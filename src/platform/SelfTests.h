#pragma once
// The `--selftest` steps of the platform layer, defined in SelfTests.cpp beside this header.

#include "platform/SelfTestStep.h"

#include <vector>

namespace selftests {
std::vector<SelfTestStep> platform();
} // namespace selftests
