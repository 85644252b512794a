/*
 * Gathers the self-test steps from each subsystem table, groups them by the letter that opens each
 * step name, and orders each group by the number after that letter. Chains A, B and C always run
 * one after another, and each stops at its own first failure; D runs only when all three passed.
 */
#include "app/SelfTestChains.h"

#include "analytics/SelfTests.h"
#include "app/SelfTests.h"
#include "awake/SelfTests.h"
#include "cloud/SelfTests.h"
#include "explain/SelfTests.h"
#include "jobs/SelfTests.h"
#include "machine/SelfTests.h"
#include "platform/SelfTests.h"
#include "process/SelfTests.h"
#include "status/SelfTests.h"
#include "workspace/SelfTests.h"

#include <algorithm>

namespace selftests {
namespace {

// A step joins a chain only when its name has the letter plus at least one more character. Sorting
// on the numeric tail puts B10 after B7, which text order would not; a tail that is not a number
// reads as 0 and sorts first, and the stable sort keeps registration order among equal numbers.
std::vector<const SelfTestStep*> chain(const std::vector<SelfTestStep>& steps, QChar letter) {
    std::vector<const SelfTestStep*> out;
    for (const SelfTestStep& s : steps)
        if (s.step.size() >= 2 && s.step[0] == letter) out.push_back(&s);
    std::stable_sort(out.begin(), out.end(), [](const SelfTestStep* a, const SelfTestStep* b) {
        return a->step.mid(1).toInt() < b->step.mid(1).toInt();
    });
    return out;
}

bool runChain(const std::vector<SelfTestStep>& steps, QChar letter) {
    // An empty chain has no step to fail, so it passes.
    for (const SelfTestStep* s : chain(steps, letter))
        if (!s->run()) return false;
    return true;
}

} // namespace

std::vector<SelfTestStep> all() {
    std::vector<SelfTestStep> out;
    for (auto table : {platform, process, awake, jobs, app, workspace, machine, status, cloud,
                       explain, analytics}) {
        auto steps = table();
        out.insert(out.end(), steps.begin(), steps.end());
    }
    return out;
}

bool runChains(const std::vector<SelfTestStep>& steps) {
    const bool okA = runChain(steps, u'A');
    const bool okB = runChain(steps, u'B');
    const bool okC = runChain(steps, u'C');
    if (!(okA && okB && okC)) return false;
    return runChain(steps, u'D');
}

} // namespace selftests
