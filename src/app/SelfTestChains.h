#pragma once
// The self-tests that `--selftest` runs, in two chains (A and B) and two single steps (C1, D1).
// Each subsystem lists its own steps in the SelfTests.cpp of its folder.

#include <functional>
#include <QString>
#include <vector>

struct SelfTestStep {
    QString step;              // "A1".."A8", "B1".."B13", "C1" or "D1"
    std::function<bool()> run; // prints its own PASS/FAIL lines
};

namespace selftests {
std::vector<SelfTestStep> process();
std::vector<SelfTestStep> awake();
std::vector<SelfTestStep> jobs();
std::vector<SelfTestStep> app();
std::vector<SelfTestStep> workspace();
std::vector<SelfTestStep> machine();
std::vector<SelfTestStep> status();
std::vector<SelfTestStep> cloud();
std::vector<SelfTestStep> explain();
std::vector<SelfTestStep> analytics();

// Every registered step.
std::vector<SelfTestStep> all();

// Runs the chains: A and B stop at their first failure without holding the other back; C1
// always runs; D1 runs only when A, B and C1 all passed. A step that is not registered
// neither runs nor blocks. True when everything that ran passed.
bool runChains(const std::vector<SelfTestStep>& steps);
} // namespace selftests
