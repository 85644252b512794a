#pragma once
// The `--selftest` steps of the application, defined in SelfTests.cpp beside this header.

#include "platform/SelfTestStep.h"

#include <vector>

namespace selftests {
std::vector<SelfTestStep> app();
} // namespace selftests
