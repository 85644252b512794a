/*
 * Checks the self-test chain runner against hand-built steps, then pins the real registered step
 * list. Recorder builds steps whose callbacks log their own name and return a fixed result. Each
 * table case can then compare both the runner's overall verdict and the exact order in which steps
 * ran. The registry tests check every name against a fixed pattern, reject duplicates, and compare
 * the sorted names with a literal list. A last test checks that DebugCLI::handle returns false
 * when no recognised switch is given.
 */
#include "app/SelfTestChains.h"
#include "app/DebugCLI.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <set>

namespace {

// Collects the names of steps as their callbacks run, in call order.
struct Recorder {
    std::vector<QString> ran;
    SelfTestStep step(const QString& name, bool result) {
        // The callback captures this, so the Recorder must outlive every step it hands out; here
        // both live only inside one loop iteration.
        return {name, [this, name, result] {
                    ran.push_back(name);
                    return result;
                }};
    }
};

} // namespace

TEST(SelfTestChains, ChainRules) {
    struct Case {
        const char* label;
        std::vector<std::pair<QString, bool>> steps; // registration order, not run order
        std::vector<QString> expectRan;
        bool expectOk;
    };
    const Case cases[] = {
        {"all pass, chains in step order",
         {{"B2", true}, {"A1", true}, {"D1", true}, {"B1", true}, {"C1", true}},
         {"A1", "B1", "B2", "C1", "D1"},
         true},
        {"a failure in A skips the rest of A, B and C1 still run, D1 does not",
         {{"A1", false}, {"A2", true}, {"B1", true}, {"C1", true}, {"D1", true}},
         {"A1", "B1", "C1"},
         false},
        {"a failure in B skips the rest of B",
         {{"B1", false}, {"B13", true}, {"C1", true}, {"D1", true}},
         {"B1", "C1"},
         false},
        {"a failed C1 holds D1 back",
         {{"B1", true}, {"C1", false}, {"D1", true}},
         {"B1", "C1"},
         false},
        {"an absent C1 does not hold D1 back", {{"B1", true}, {"D1", true}}, {"B1", "D1"}, true},
        {"steps sort by number, not text", {{"A10", true}, {"A2", true}}, {"A2", "A10"}, true},
    };
    // A fresh Recorder per case keeps one case's runs out of the next case's record.
    for (const Case& c : cases) {
        Recorder r;
        std::vector<SelfTestStep> steps;
        for (const auto& [name, ok] : c.steps)
            steps.push_back(r.step(name, ok));
        // The steps go in in table order, not sorted, so runChains itself must put them in chain
        // order for expectRan to match.
        EXPECT_EQ(selftests::runChains(steps), c.expectOk) << c.label;
        EXPECT_EQ(r.ran, c.expectRan) << c.label;
    }
}

TEST(SelfTestChains, RegisteredStepsAreKnownAndUnique) {
    std::set<QString> seen;
    // Accepts A1 to A8, B1 to B13, C1 and D1 only; any other name fails the match.
    static const QRegularExpression valid("^(A[1-8]|B([1-9]|1[0-3])|C1|D1)$");
    for (const SelfTestStep& s : selftests::all()) {
        EXPECT_TRUE(valid.match(s.step).hasMatch()) << s.step.toStdString();
        // insert returns false in .second when the name is already in the set, which marks a
        // duplicate.
        EXPECT_TRUE(seen.insert(s.step).second) << "twice: " << s.step.toStdString();
    }
}

// A step whose registration goes missing would neither run nor block the chains, so
// `--selftest` would pass without it: the full list is pinned here.
TEST(SelfTestChains, EveryStepIsRegistered) {
    std::vector<QString> names;
    for (const SelfTestStep& s : selftests::all())
        names.push_back(s.step);
    // Sorts by letter first, then numerically by the rest: for "A10" against "A2" the letters tie
    // and 10 < 2 is false, so A2 comes first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a[0] != b[0] ? a[0] < b[0] : a.mid(1).toInt() < b.mid(1).toInt();
    });
    // The 23 names, in the same letter-then-number order as the sort above.
    const std::vector<QString> expected{
        "A1", "A2", "A3", "A4", "A5", "A6",  "A7",  "A8",  "B1",  "B2", "B3", "B4",
        "B5", "B6", "B7", "B8", "B9", "B10", "B11", "B12", "B13", "C1", "D1",
    };
    EXPECT_EQ(names, expected);
}

TEST(DebugCLI, NoSwitchLetsTheLaunchGoOn) {
    // Only a program name, with no switch at all.
    EXPECT_FALSE(DebugCLI::handle({"tolvenor"}));
    // Near-miss spellings of a switch must also let the launch go on, not be taken as the switch.
    EXPECT_FALSE(DebugCLI::handle({"tolvenor", "--selftest=1", "-selftest"}));
}
