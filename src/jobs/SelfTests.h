#pragma once
// The `--selftest` steps of the jobs subsystem, defined in SelfTests.cpp beside this header.

#include "platform/SelfTestStep.h"

#include <vector>

namespace selftests {
std::vector<SelfTestStep> jobs();
} // namespace selftests
