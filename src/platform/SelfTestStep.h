#pragma once
// One step of `--selftest`: the name of its place in the chains and the check it runs. Every
// subsystem lists its own steps in the SelfTests.h of its folder; app/SelfTestChains runs them.

#include <functional>
#include <QString>

struct SelfTestStep {
    QString step;              // "A1".."A8", "B1".."B13", "C1" or "D1"
    std::function<bool()> run; // prints its own PASS/FAIL lines
};
